// SPDX-License-Identifier: GPL-3.0-or-later
// Windows metafiles of our own: one paint engine turns Qt's drawing into device-space lines,
// fills, rectangles, text and bitmaps; a writer per format encodes them as records. Both
// formats share the GDI object model (pens, brushes, fonts created, selected and deleted).
#include "view/Metafile.h"

#include "logdata/TextExport.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {
// Pixels per inch assumed for the picture: metric() reports it to QPainter, and the headers turn
// pixel sizes into inches and millimetres with it.
constexpr int Dpi = 96;

// ---------------------------------------------------------------- GDI objects

struct TLogPen {
    // Pen as both writers encode it; the equality lets the engine keep the selected pen when the
    // wanted one matches it, instead of writing a new create record.
    int Style = 0; // PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL
    // In logical units, that is pixels times the engine's scale; LogPen never makes it less than
    // one pixel.
    int Width = 1;
    quint32 Color = 0; // COLORREF 0x00BBGGRR
    bool operator==(const TLogPen& O) const {
        return Style == O.Style && Width == O.Width && Color == O.Color;
    }
};
// Brush as encoded; LogBrush sets Color to 0 for a null brush, so null brushes compare equal
// whatever the Qt colour was.
struct TLogBrush {
    int Style = 0; // BS_SOLID, BS_NULL, BS_HATCHED
    quint32 Color = 0;
    int Hatch = 0; // HS_FDIAGONAL, HS_BDIAGONAL with BS_HATCHED
    bool operator==(const TLogBrush& O) const {
        return Style == O.Style && Color == O.Color && Hatch == O.Hatch;
    }
};
// Font as both writers encode it, compared as a whole so that a font record is written only when
// some attribute of the drawn text changes.
struct TLogFont {
    int Height = 0;     // negative: the em height
    int Escapement = 0; // tenths of a degree, counter-clockwise
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    QString Face;
    bool operator==(const TLogFont& O) const {
        return Height == O.Height && Escapement == O.Escapement && Weight == O.Weight &&
               Italic == O.Italic && Underline == O.Underline && StrikeOut == O.StrikeOut &&
               Face == O.Face;
    }
};
// GDI style codes the engine uses by name; the dash styles 1 to 4 appear as plain numbers in
// LogPen.
constexpr int PsNull = 5, BsSolid = 0, BsNull = 1, BsHatched = 2;
constexpr int HsFDiagonal = 2, HsBDiagonal = 3;

// Red goes in the low byte, then green and blue; alpha is dropped. E.g. QColor(0, 0, 255) gives
// 0x00FF0000.
quint32 ColorRef(const QColor& C) {
    const QRgb c = C.rgb();
    return quint32(qRed(c)) | quint32(qGreen(c)) << 8 | quint32(qBlue(c)) << 16;
}

// Little-endian record bytes.
struct TBytes {
    // Each value is appended low byte first. U16 keeps only the low 16 bits, so a negative
    // coordinate such as -1 becomes 0xFFFF, the two's complement a signed 16-bit field expects.
    QByteArray B;
    void U8(int V) { B.append(char(V)); }
    void U16(int V) {
        U8(V & 0xFF);
        U8((V >> 8) & 0xFF);
    }
    void U32(quint32 V) {
        U16(int(V & 0xFFFF));
        U16(int(V >> 16));
    }
    // A negative int keeps its two's-complement bits through the cast.
    void I32(int V) { U32(quint32(V)); }
    // The IEEE bits of V are copied unchanged, as a float field needs.
    void F32(float V) {
        quint32 u;
        std::memcpy(&u, &V, 4);
        U32(u);
    }
    // Appends zero bytes until the size is a multiple of Align; when it already is, nothing is
    // added.
    void Pad(int Align) {
        while (B.size() % Align)
            U8(0);
    }
};

// A 24-bit bottom-up DIB: BITMAPINFOHEADER, then the rows padded to 4 bytes.
QByteArray DibHeader(const QImage& Img) {
    TBytes b;
    // Each row of three bytes per pixel is rounded up to a multiple of 4; e.g. width 5 gives 15
    // bytes, padded to 16.
    const int stride = (Img.width() * 3 + 3) & ~3;
    // Header size 40, then width, a positive height (rows bottom-up), one plane, 24 bits and no
    // compression.
    b.U32(40);
    b.I32(Img.width());
    b.I32(Img.height());
    b.U16(1);
    b.U16(24);
    b.U32(0);
    // Size of the pixel data: the padded row length times the height.
    b.U32(quint32(stride * Img.height()));
    b.I32(3780); // 96 per inch in pixels per metre
    b.I32(3780);
    // No colour table: zero colours used and zero important.
    b.U32(0);
    b.U32(0);
    return b.B;
}
QByteArray DibBits(const QImage& Src) {
    // Format_RGB888 holds R, G, B per pixel in that order; the loop below swaps them into the B,
    // G, R order of a DIB.
    const QImage img = Src.convertToFormat(QImage::Format_RGB888);
    const int stride = (img.width() * 3 + 3) & ~3;
    // Zero-filled, so the padding at the end of each row stays zero.
    QByteArray bits(stride * img.height(), '\0');
    for (int y = 0; y < img.height(); ++y) {
        // Output row y takes source row height-1-y, since a DIB with a positive height stores its
        // bottom row first.
        const uchar* s = img.constScanLine(img.height() - 1 - y);
        char* d = bits.data() + y * stride;
        for (int x = 0; x < img.width(); ++x) {
            d[3 * x] = char(s[3 * x + 2]); // BGR
            d[3 * x + 1] = char(s[3 * x + 1]);
            d[3 * x + 2] = char(s[3 * x]);
        }
    }
    return bits;
}

// ---------------------------------------------------------------- writers

// Encodes device-space drawing as the records of one format. Object handles are table slots:
// the lowest free one, as the readers assign them.
class TMetaWriter {
public:
    // FirstSlot is the handle of slot 0: 0 for WMF, 1 for EMF.
    explicit TMetaWriter(int FirstSlot) : fFirstSlot(FirstSlot) {}
    virtual ~TMetaWriter() = default;
    // Size in pixels, Scale logical units per pixel.
    virtual void Begin(QSize Size, int Scale) = 0;
    virtual int CreatePen(const TLogPen& P) = 0;
    virtual int CreateBrush(const TLogBrush& B) = 0;
    virtual int CreateFont(const TLogFont& F) = 0;
    virtual void Select(int Handle) = 0;
    virtual void Delete(int Handle) = 0;
    virtual void SetTextColor(quint32 Color) = 0;
    virtual void Poly(const QPolygon& Points, bool Closed) = 0;
    virtual void Rectangle(const QRect& R) = 0; // R's right and bottom are exclusive
    virtual void Text(const QPoint& P, const QString& S, const QVector<int>& Dx) = 0;
    virtual void Image(const QRect& Dest, const QImage& Img) = 0;
    virtual QByteArray Finish() = 0;

protected:
    // Reuses the lowest freed slot or appends one. fMaxSlots keeps the largest table size reached,
    // which Finish writes as the header's object count. E.g. slots {used, free, used} give handle
    // FirstSlot + 1.
    int NewSlot() {
        auto it = std::find(fSlots.begin(), fSlots.end(), false);
        if (it == fSlots.end()) it = fSlots.insert(fSlots.end(), false);
        *it = true;
        fMaxSlots = std::max(fMaxSlots, int(fSlots.size()));
        return int(it - fSlots.begin()) + fFirstSlot;
    }
    // Handle must come from this writer's NewSlot; the slot becomes the first candidate for the
    // next create.
    void FreeSlot(int Handle) { fSlots[std::size_t(Handle - fFirstSlot)] = false; }
    int fFirstSlot;
    int fMaxSlots = 0;
    std::vector<bool> fSlots;
};

// Collects 16-bit WMF records in fRecords, and in Finish puts the placeable and standard headers
// in front; coordinates, counts and handles are 16-bit words.
class TWmfWriter : public TMetaWriter {
public:
    TWmfWriter() : TMetaWriter(0) {}
    // Must run before any other call: it sets the mapping, a transparent text background, baseline
    // text alignment and alternate polygon fill once for the whole picture.
    void Begin(QSize Size, int Scale) override {
        // The logical size is the pixel size times Scale, so the window extent and the bounding
        // box are in logical units.
        fSize = Size * Scale;
        fScale = Scale;
        Record(0x0103, {8});                             // SetMapMode MM_ANISOTROPIC
        Record(0x020B, {0, 0});                          // SetWindowOrg y, x
        Record(0x020C, {fSize.height(), fSize.width()}); // SetWindowExt y, x
        Record(0x0102, {1});                             // SetBkMode TRANSPARENT
        Record(0x012E, {24});                            // SetTextAlign TA_BASELINE | TA_LEFT
        Record(0x0106, {1});                             // SetPolyFillMode ALTERNATE
    }
    int CreatePen(const TLogPen& P) override {
        // GDI draws a pen wider than 1 solid: a thin dashed pen gets 0, the thinnest line of
        // the output device.
        TBytes b;
        b.U16(P.Style);
        // E.g. at scale 4, a dashed pen 4 units wide (one pixel) is written with width 0, while a
        // dashed pen 8 units wide and any solid pen keep their width.
        b.U16(P.Style != 0 && P.Width <= fScale ? 0 : P.Width);
        // The unused second half of the width point.
        b.U16(0);
        b.U32(P.Color);
        Record(0x02FA, b.B);
        return NewSlot();
    }
    int CreateBrush(const TLogBrush& B) override {
        TBytes b;
        b.U16(B.Style);
        b.U32(B.Color);
        b.U16(B.Hatch);
        Record(0x02FC, b.B);
        return NewSlot();
    }
    // Height, width 0, escapement and orientation both set to the rotation, weight; then the flag
    // bytes and a face name of at most 31 bytes with a terminating zero, padded to a whole word.
    int CreateFont(const TLogFont& F) override {
        TBytes b;
        for (int v : {F.Height, 0, F.Escapement, F.Escapement, F.Weight})
            b.U16(v);
        for (int v : {int(F.Italic), int(F.Underline), int(F.StrikeOut), 0, 0, 0, 0, 0})
            b.U8(v); // ANSI_CHARSET, default precisions, quality, pitch and family
        b.B.append(ToWindows1252(F.Face).left(31));
        b.U8(0);
        b.Pad(2);
        Record(0x02FB, b.B);
        return NewSlot();
    }
    // The handle is the slot number a reader assigned when it read the create record, since both
    // sides count from the lowest free slot.
    void Select(int Handle) override { Record(0x012D, {Handle}); }
    // The slot is freed here as well, so the next create reuses it just as the reader does.
    void Delete(int Handle) override {
        Record(0x01F0, {Handle});
        FreeSlot(Handle);
    }
    void SetTextColor(quint32 Color) override {
        TBytes b;
        b.U32(Color);
        Record(0x0209, b.B);
    }
    // A count word, then x, y pairs. Closed shapes use the polygon record and open ones the
    // polyline record; the engine keeps each call within MaxPoints.
    void Poly(const QPolygon& Points, bool Closed) override {
        TBytes b;
        b.U16(int(Points.size()));
        for (const QPoint& p : Points) {
            b.U16(p.x());
            b.U16(p.y());
        }
        Record(Closed ? 0x0324 : 0x0325, b.B);
    }
    void Rectangle(const QRect& R) override {
        // The parameters run in reverse: bottom, right, top, left, with right and bottom exclusive
        // as R.x() + R.width() gives them.
        Record(0x041B, {R.y() + R.height(), R.x() + R.width(), R.y(), R.x()});
    }
    void Text(const QPoint& P, const QString& S, const QVector<int>& Dx) override {
        // The ANSI code page of the font (ANSI_CHARSET): Windows-1252, as the export writes.
        // With the advances (META_EXTTEXTOUT) a reader that lays text out with fonts of its
        // own still places every character where it was drawn here.
        const QByteArray s = ToWindows1252(S);
        // One advance per byte: a character beyond the basic plane is one "?" of two halves.
        QVector<int> dx;
        dx.reserve(s.size());
        // Walks the UTF-16 units: each unit gives one advance, except that a surrogate pair sums
        // both halves into one, matching the single byte the pair becomes. E.g. a pair with
        // advances 7 and 0 gives one advance of 7.
        for (qsizetype i = 0; i < S.size(); ++i) {
            // Advances missing from Dx count as 0.
            int d = i < Dx.size() ? Dx[i] : 0;
            if (S[i].isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate())
                d += ++i < Dx.size() ? Dx[i] : 0;
            dx << d;
        }
        TBytes b;
        b.U16(P.y());
        b.U16(P.x());
        // The byte count of the encoded string, whose advances follow once the string is padded to
        // a word.
        b.U16(int(s.size()));
        b.U16(0); // no clipping or opaque rectangle
        b.B.append(s);
        b.Pad(2);
        for (int d : dx)
            b.U16(d);
        Record(0x0A32, b.B);
    }
    // Raster operation and colour usage, then source height, width and origin, then destination
    // height, width, y and x (the parameters run in reverse), then the DIB header and bits.
    void Image(const QRect& Dest, const QImage& Img) override {
        TBytes b;
        b.U32(0x00CC0020); // SRCCOPY
        b.U16(0);          // DIB_RGB_COLORS
        for (int v :
             {Img.height(), Img.width(), 0, 0, Dest.height(), Dest.width(), Dest.y(), Dest.x()})
            b.U16(v);
        b.B.append(DibHeader(Img));
        b.B.append(DibBits(Img));
        Record(0x0F43, b.B);
    }
    // Must be called last: it appends the terminating record and then builds the headers, whose
    // sizes depend on every record written.
    QByteArray Finish() override {
        Record(0x0000, QByteArray());
        TBytes h;
        // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
        h.U32(0x9AC6CDD7);
        h.U16(0);
        h.U16(0);
        h.U16(0);
        h.U16(fSize.width());
        h.U16(fSize.height());
        // Dpi * scale logical units per inch, so one logical unit is a scale-th of a pixel at 96
        // per inch.
        h.U16(Dpi * fScale);
        h.U32(0);
        // The checksum is the XOR of the ten 16-bit words before it.
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= qFromLittleEndian<quint16>(h.B.constData() + i);
        h.U16(sum);
        // The metafile header: in memory, 9 words, version 3.0, sizes in words.
        h.U16(1);
        h.U16(9);
        h.U16(0x0300);
        // File size in 16-bit words: the 9-word header plus the records, each an even number of
        // bytes.
        h.U32(quint32(9 + fRecords.size() / 2));
        // The most objects that existed at once.
        h.U16(fMaxSlots);
        // The largest record, in words.
        h.U32(fMaxRecord);
        h.U16(0);
        return h.B + fRecords;
    }

private:
    // The size in words counts the 3 words of size and function plus the parameters; Params must
    // have an even byte count, which the callers keep by padding.
    void Record(int Function, const QByteArray& Params) {
        TBytes b;
        const quint32 words = quint32(3 + Params.size() / 2);
        b.U32(words);
        b.U16(Function);
        fRecords += b.B + Params;
        fMaxRecord = std::max(fMaxRecord, words);
    }
    // Each int becomes one 16-bit word, so the values must fit in 16 bits.
    void Record(int Function, std::initializer_list<int> Words) {
        TBytes b;
        for (int w : Words)
            b.U16(w);
        Record(Function, b.B);
    }
    QSize fSize; // logical units
    int fScale = 1;
    QByteArray fRecords;
    quint32 fMaxRecord = 0;
};

// Writes EMF records with 32-bit fields, widens the bounds of everything drawn as it goes, and
// puts the 108-byte header in front in Finish.
class TEmfWriter : public TMetaWriter {
public:
    TEmfWriter() : TMetaWriter(1) {} // handle 0 is the metafile itself
    void Begin(QSize Size, int Scale) override {
        // Unlike in the WMF writer, fSize stays in pixels; logical units show up only in the
        // header's reference device and in Grow.
        fSize = Size;
        fScale = Scale;

        Record(18, {1});  // SetBkMode TRANSPARENT
        Record(22, {24}); // SetTextAlign TA_BASELINE | TA_LEFT
        Record(19, {1});  // SetPolyFillMode ALTERNATE
    }
    int CreatePen(const TLogPen& P) override {
        // A geometric pen keeps its width and dashes at any width (ExtCreatePen; readers take
        // the width of a plain pen as one pixel).
        const int h = NewSlot();
        const int geometric = 0x10000;
        // Handle, then offsets and sizes of a pattern bitmap (none), the style with the geometric
        // flag unless the pen is null, the width, a solid brush style, the colour, no hatch and no
        // custom dash entries.
        Record(95, {h, 0, 0, 0, 0, P.Style == PsNull ? PsNull : geometric | P.Style, P.Width,
                    BsSolid, int(P.Color), 0, 0});
        return h;
    }
    int CreateBrush(const TLogBrush& B) override {
        const int h = NewSlot();
        // Handle, then the style, colour and hatch of the logical brush.
        Record(39, {h, B.Style, int(B.Color), B.Hatch});
        return h;
    }
    int CreateFont(const TLogFont& F) override {
        const int h = NewSlot();
        TBytes b;
        b.I32(h);
        for (int v : {F.Height, 0, F.Escapement, F.Escapement, F.Weight})
            b.I32(v);
        for (int v : {int(F.Italic), int(F.Underline), int(F.StrikeOut), 1, 0, 0, 0, 0})
            b.U8(v); // DEFAULT_CHARSET: the text is UTF-16
        // Up to 31 UTF-16 units, padded with zeros to the fixed field of 32.
        QString face = F.Face.left(31);
        for (int i = 0; i < 32; ++i)
            b.U16(i < face.size() ? face.at(i).unicode() : 0);
        Record(82, b.B);
        return h;
    }
    void Select(int Handle) override { Record(37, {Handle}); }
    void Delete(int Handle) override {
        Record(40, {Handle});
        FreeSlot(Handle);
    }
    void SetTextColor(quint32 Color) override { Record(24, {int(Color)}); }
    void Poly(const QPolygon& Points, bool Closed) override {
        // The points' bounding box widens the picture's bounds and also heads the record.
        const QRect r = Points.boundingRect();
        Grow(r);
        TBytes b;
        Bounds(b, r);
        b.U32(quint32(Points.size()));
        for (const QPoint& p : Points) {
            b.U16(p.x());
            b.U16(p.y());
        }
        Record(Closed ? 86 : 87, b.B); // Polygon16, Polyline16
    }
    void Rectangle(const QRect& R) override {
        Grow(R);
        // EMF takes the box as left, top, right, bottom.
        Record(43, {R.x(), R.y(), R.x() + R.width(), R.y() + R.height()});
    }
    // An extended text record: bounds, graphics mode and two zero scales, then reference point,
    // character count, string offset, options, an empty rectangle and the advances' offset; the
    // string in UTF-16, padded to 4 bytes, then one 32-bit advance per unit.
    void Text(const QPoint& P, const QString& S, const QVector<int>& Dx) override {
        const int n = int(S.size());
        const int width = std::accumulate(Dx.begin(), Dx.end(), 0);
        // The text counts towards the bounds as a line one unit high, ending at its reference
        // point and as long as the advances' sum; e.g. advances 5, 6 and 7 at (10, 20) add the
        // 18-wide rectangle from (10, 19).
        Grow(QRect(P.x(), P.y() - 1, std::max(width, 1), 1));
        TBytes b;
        Bounds(b, QRect()); // not computed: readers take the reference point
        b.U32(1);           // GM_COMPATIBLE
        b.F32(0);
        b.F32(0);
        // 76 bytes come before the string: the 8-byte type and size plus the 68 bytes written
        // here.
        const int offString = 76;
        // The advances start after the string, padded to 4 bytes; e.g. 3 characters take 6 bytes,
        // padded to 8, so offDx is 84.
        const int offDx = offString + ((2 * n + 3) & ~3);
        b.I32(P.x());
        b.I32(P.y());
        b.U32(quint32(n));
        b.U32(offString);
        b.U32(0); // options
        for (int v : {0, 0, -1, -1})
            b.I32(v);
        b.U32(quint32(offDx));
        for (QChar c : S)
            b.U16(c.unicode());
        b.Pad(4);
        for (int d : Dx)
            b.I32(d);
        Record(84, b.B);
    }
    // A stretch-DIB record: bounds, destination origin, source origin and size, offsets and sizes
    // of the header and bits (which follow the first 80 bytes), colour usage, raster operation and
    // destination size.
    void Image(const QRect& Dest, const QImage& Img) override {
        Grow(Dest);
        const QByteArray head = DibHeader(Img), bits = DibBits(Img);
        TBytes b;
        Bounds(b, Dest);
        for (int v : {Dest.x(), Dest.y(), 0, 0, Img.width(), Img.height()})
            b.I32(v);
        b.U32(80);
        b.U32(quint32(head.size()));
        b.U32(quint32(80 + head.size()));
        b.U32(quint32(bits.size()));
        b.U32(0);          // DIB_RGB_COLORS
        b.U32(0x00CC0020); // SRCCOPY
        b.I32(Dest.width());
        b.I32(Dest.height());
        Record(81, b.B + head + bits);
    }
    QByteArray Finish() override {
        Record(14, {0, 16, 20}); // EOF: no palette
        // An empty picture still gets a one-unit box, so the header bounds are a valid rectangle.
        const QRect bounds = fBounds.isValid() ? fBounds : QRect(0, 0, 1, 1);
        TBytes h;
        h.U32(1);
        h.U32(108);
        Bounds(h, bounds);
        // The frame in hundredths of a millimetre, inclusive.
        h.I32(0);
        h.I32(0);
        // Pixels to hundredths of a millimetre: 2540 per inch over 96 pixels per inch, less one as
        // the frame is inclusive; e.g. 960 pixels give 25399.
        h.I32(int(std::lround(fSize.width() * 2540.0 / Dpi)) - 1);
        h.I32(int(std::lround(fSize.height() * 2540.0 / Dpi)) - 1);
        h.U32(0x464D4520); // " EMF"
        h.U32(0x10000);
        // The total size and the record count include the header, which is one record itself.
        h.U32(quint32(108 + fRecords.size()));
        h.U32(quint32(fCount + 1));
        // One more than the largest table, since handle 0 is the metafile.
        h.U16(fMaxSlots + 1);
        h.U16(0);
        h.U32(0); // no description
        h.U32(0);
        h.U32(0); // no palette
        // A reference device of Scale * 96 pixels per inch: one logical unit is a Scale-th
        // of a pixel of the picture.
        h.I32(Dpi * fScale * 40);
        h.I32(Dpi * fScale * 30);
        h.I32(1016);
        h.I32(762);
        h.U32(0); // no pixel format, no OpenGL
        h.U32(0);
        h.U32(0);
        h.I32(1016000); // the device in micrometres
        h.I32(762000);
        return h.B + fRecords;
    }

private:
    // Left, top, right, bottom, inclusive; an invalid rectangle gives the empty box 0, 0, -1, -1.
    static void Bounds(TBytes& B, const QRect& R) {
        if (R.isValid()) {
            for (int v : {R.left(), R.top(), R.right(), R.bottom()})
                B.I32(v);
        } else {
            for (int v : {0, 0, -1, -1})
                B.I32(v);
        }
    }
    // The picture never reaches past its frame, whatever a text's unrotated extent says.
    void Grow(const QRect& R) {
        // The frame in logical units is the pixel size times the scale; e.g. 100 by 50 pixels at
        // scale 4 keep the bounds within 0..399 and 0..199.
        fBounds |= R & QRect(0, 0, fSize.width() * fScale, fSize.height() * fScale);
    }
    // Type, then the size in bytes including these 8; each record is also counted for the header.
    void Record(int Type, const QByteArray& Params) {
        TBytes b;
        b.U32(quint32(Type));
        b.U32(quint32(8 + Params.size()));
        fRecords += b.B + Params;
        ++fCount;
    }
    // Each value becomes a 32-bit field.
    void Record(int Type, std::initializer_list<int> Values) {
        TBytes b;
        for (int v : Values)
            b.I32(v);
        Record(Type, b.B);
    }
    QSize fSize; // pixels
    int fScale = 1;
    QRect fBounds;
    QByteArray fRecords;
    int fCount = 0;
};

// ---------------------------------------------------------------- clipping

// Liang-Barsky: the part of A..B inside R, if any.
bool ClipSegment(QPointF& A, QPointF& B, const QRectF& R) {
    double t0 = 0, t1 = 1;
    const double dx = B.x() - A.x(), dy = B.y() - A.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {A.x() - R.left(), R.right() - A.x(), A.y() - R.top(), R.bottom() - A.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge is wholly outside when its start lies beyond the edge.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // Entering edges raise the start parameter and leaving edges lower the end; e.g. from x =
        // -5 to x = 5 against a left edge at 0, t0 becomes 0.5.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // A is copied before it is overwritten, since both ends are computed from it.
    const QPointF a = A;
    A = a + QPointF(dx, dy) * t0;
    B = a + QPointF(dx, dy) * t1;
    return true;
}

// The pieces of an open polyline inside R.
std::vector<QPolygonF> ClipPolyline(const QPolygonF& Line, const QRectF& R) {
    std::vector<QPolygonF> out;
    QPolygonF cur;
    for (int i = 0; i + 1 < Line.size(); ++i) {
        QPointF a = Line[i], b = Line[i + 1];
        if (!ClipSegment(a, b, R)) {
            if (cur.size() > 1) out.push_back(cur);
            cur.clear();
            continue;
        }
        // A clipped start that differs from the current end means the line came back in: the open
        // piece ends and a new one begins.
        if (cur.isEmpty() || cur.last() != a) {
            if (cur.size() > 1) out.push_back(cur);
            cur = QPolygonF{a};
        }
        cur << b;
        // An end moved by clipping means the line leaves R here.
        if (b != Line[i + 1]) { // left the rectangle
            out.push_back(cur);
            cur.clear();
        }
    }
    if (cur.size() > 1) out.push_back(cur);
    return out;
}

// Sutherland-Hodgman: a closed polygon cut to R.
QPolygonF ClipPolygon(QPolygonF Poly, const QRectF& R) {
    const auto side = [&](int Edge, const QPointF& P) {
        switch (Edge) {
        case 0:
            return P.x() >= R.left();
        case 1:
            return P.x() <= R.right();
        case 2:
            return P.y() >= R.top();
        default:
            return P.y() <= R.bottom();
        }
    };
    const auto cross = [&](int Edge, const QPointF& A, const QPointF& B) {
        const double v = Edge == 0   ? R.left()
                         : Edge == 1 ? R.right()
                         : Edge == 2 ? R.top()
                                     : R.bottom();
        // Only reached when A and B lie on different sides of the edge, so the divisor is not
        // zero.
        const double t = Edge < 2 ? (v - A.x()) / (B.x() - A.x()) : (v - A.y()) / (B.y() - A.y());
        return A + (B - A) * t;
    };
    for (int e = 0; e < 4 && !Poly.isEmpty(); ++e) {
        QPolygonF in = Poly;
        Poly.clear();
        for (int i = 0; i < in.size(); ++i) {
            // Each vertex is paired with its predecessor, wrapping round to the last, so the
            // closing edge is tested too.
            const QPointF& a = in[(i + in.size() - 1) % in.size()];
            const QPointF& b = in[i];
            if (side(e, b)) {
                if (!side(e, a)) Poly << cross(e, a, b);
                Poly << b;
            } else if (side(e, a)) {
                Poly << cross(e, a, b);
            }
        }
    }
    return Poly;
}

// Rounds to whole logical units and drops a point equal to the one before, so a run of sub-unit
// steps becomes one point.
QPolygon Round(const QPolygonF& P) {
    QPolygon r;
    r.reserve(P.size());
    for (const QPointF& p : P) {
        const QPoint q(int(std::lround(p.x())), int(std::lround(p.y())));
        if (r.isEmpty() || r.last() != q) r << q;
    }
    return r;
}
} // namespace

// ---------------------------------------------------------------- paint engine

class TMetafileEngine : public QPaintEngine {
public:
    // Every feature except perspective transforms, Porter-Duff composition and blend modes is
    // reported as supported.
    explicit TMetafileEngine(TMetafile& Device)
        : QPaintEngine(AllFeatures & ~(PerspectiveTransform | PorterDuff | BlendModes)),
          fDevice(Device) {}

    // Chooses the writer by the device's format and resets the drawing state, so a device can be
    // painted more than once.
    bool begin(QPaintDevice*) override {
        if (fDevice.fFormat == TMetafileFormat::Wmf)
            fWriter = std::make_unique<TWmfWriter>();
        else
            fWriter = std::make_unique<TEmfWriter>();
        // Sub-pixel logical units keep lines straight where pixels would show steps.
        const QSize size = fDevice.fSize;
        // The scale takes the longer side up to MaxSide logical units, kept within 1..16; e.g. a
        // longer side of a sixteenth of MaxSide or less gets 16.
        fScale = std::clamp(TMetafile::MaxSide / std::max(size.width(), size.height()), 1, 16);
        fPage = QRectF(QPointF(0, 0), QSizeF(size * fScale));
        fClip = fPage;
        // The base transform maps pixels to logical units; each painter transform is combined with
        // it later.
        fTransform = QTransform::fromScale(fScale, fScale);
        // No objects are selected yet, and no COLORREF equals the text colour, so the first
        // drawing creates a pen, brush and font and sets the colour.
        fPenH = fBrushH = fFontH = -1;
        fTextColor = 0xFFFFFFFF;
        fWriter->Begin(fDevice.fSize, fScale);
        setActive(true);
        return true;
    }
    // Deletes the objects still selected, then the writer builds the bytes, which the device keeps
    // in fData.
    bool end() override {
        for (int* h : {&fPenH, &fBrushH, &fFontH})
            if (*h >= 0) fWriter->Delete(*h);
        fDevice.fData = fWriter->Finish();
        fWriter.reset();
        setActive(false);
        return true;
    }
    // A type of its own, above Qt's User value.
    Type type() const override { return Type(User + 1); }

    // Follows the painter's pen, brush, transform and clip. The clip is kept only as a bounding
    // rectangle in logical units, and fClip always lies within the page.
    void updateState(const QPaintEngineState& State) override {
        const DirtyFlags f = State.state();
        if (f & DirtyPen) fPen = State.pen();
        if (f & DirtyBrush) fBrush = State.brush();
        if (f & DirtyTransform)
            fTransform = State.transform() * QTransform::fromScale(fScale, fScale);
        if (f & DirtyClipEnabled) fClipOn = State.isClipEnabled();
        if (f & (DirtyClipRegion | DirtyClipPath)) {
            // Clip regions and paths are reduced to their bounding boxes, mapped with the
            // transform as it stands after this update.
            const QRectF r =
                fTransform.mapRect(f & DirtyClipPath ? State.clipPath().boundingRect()
                                                     : QRectF(State.clipRegion().boundingRect()));
            switch (State.clipOperation()) {
            case Qt::NoClip:
                fUserClip = fPage;
                break;
            case Qt::ReplaceClip:
                fUserClip = r;
                break;
            case Qt::IntersectClip:
                fUserClip = fUserClip & r;
                break;
            }
            fClipOn = State.clipOperation() != Qt::NoClip;
        }
        if (f & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath))
            fClip = fClipOn ? fPage & fUserClip : fPage;
    }

    // Fills each fill polygon first and then strokes each subpath, so an outline lies over its
    // fill; the transform is applied while curves are flattened.
    void drawPath(const QPainterPath& Path) override {
        if (fBrush.style() != Qt::NoBrush) {
            for (const QPolygonF& p : Path.toFillPolygons(fTransform))
                Fill(p, Path.fillRule());
        }
        if (fPen.style() != Qt::NoPen) {
            for (const QPolygonF& p : Path.toSubpathPolygons(fTransform))
                Stroke(p);
        }
    }
    void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override {
        const QPolygonF poly = fTransform.map(QPolygonF(QList<QPointF>(Points, Points + Count)));
        if (Mode != PolylineMode && fBrush.style() != Qt::NoBrush)
            Fill(poly, Mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        if (fPen.style() != Qt::NoPen) {
            QPolygonF line = poly;
            // A filled shape's outline is closed by repeating its first point.
            if (Mode != PolylineMode && !line.isEmpty()) line << line.first();
            Stroke(line);
        }
    }
    void drawRects(const QRectF* Rects, int Count) override {
        for (int i = 0; i < Count; ++i) {
            const QRectF r = fTransform.mapRect(Rects[i]);
            // A whole, axis-parallel rectangle stays one record; others become polygons.
            if (fTransform.type() <= QTransform::TxScale && fClip.contains(r)) {
                SelectPen(LogPen());
                SelectBrush(LogBrush());
                // Width and height grow by one pixel (fScale units) before the record's exclusive
                // right and bottom; e.g. 10 by 5 pixels at scale 4 give 44 by 24 units.
                fWriter->Rectangle(QRectF(r.topLeft(), r.size() + QSizeF(fScale, fScale)).toRect());
            } else {
                QPainterPath p;
                p.addRect(Rects[i]);
                drawPath(p);
            }
        }
    }
    // Text is dropped when it is empty, unstroked or transparent, or when its reference point lies
    // more than a pixel outside the clip; otherwise it is written at its baseline point with a
    // font and advances that follow the transform.
    void drawTextItem(const QPointF& P, const QTextItem& Item) override {
        const QString text = Item.text();
        const QPointF at = fTransform.map(P);
        const QFont font = Item.font();
        if (text.isEmpty() || fPen.style() == Qt::NoPen || fPen.color().alpha() == 0 ||
            !fClip.adjusted(-fScale, -fScale, fScale, fScale).contains(at))
            return;
        // The transform's linear scale, the square root of the determinant's magnitude; e.g. 4 at
        // scale 4 without rotation.
        const double scale = std::sqrt(std::abs(fTransform.determinant()));
        // The em in pixels: the pixel size, or else the point size at the device's 96 per inch;
        // e.g. 9 points give 12.
        const double em = font.pixelSize() > 0 ? font.pixelSize()
                                               : font.pointSizeF() * fDevice.logicalDpiY() / 72;
        TLogFont f;
        f.Height = -std::max(1, int(std::lround(em * scale)));
        // Escapement runs counter-clockwise while y points down, hence the minus sign; e.g. text
        // running upwards has m12 = -1 and gets 900.
        const double angle = std::atan2(fTransform.m12(), fTransform.m11());
        f.Escapement = int(std::lround(-angle * 1800 / M_PI));
        f.Weight = font.weight();
        f.Italic = font.italic();
        f.Underline = font.underline();
        f.StrikeOut = font.strikeOut();
        // The family the font resolved to ("DejaVu Sans"), not an alias such as "Sans Serif"
        // that only fontconfig knows: a reader elsewhere looks the name up as it stands.
        f.Face = MetafileFaceName(QFontInfo(font).family());
        if (f.Face.isEmpty()) f.Face = font.family();
        // The new font is selected before the old one is deleted, so some font is always selected.
        if (fFontH < 0 || !(f == fFont)) {
            const int h = fWriter->CreateFont(f);
            fWriter->Select(h);
            if (fFontH >= 0) fWriter->Delete(fFontH);
            fFontH = h;
            fFont = f;
        }
        const quint32 color = ColorRef(fPen.color());
        if (color != fTextColor) fWriter->SetTextColor(fTextColor = color);
        // Advances of the characters, so a reader lays the text out as Qt measured it.
        const QFontMetricsF fm(font, &fDevice);
        QVector<int> dx;
        double x = 0;
        int placed = 0;
        // Advances are summed in floating point, and each is the rounded running position less
        // what has been placed, so rounding errors don't build up; e.g. widths of 2.4 each give 2,
        // 3, 2.
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A character beyond the basic plane advances once, at its first half.
            const bool pair =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            x += fm.horizontalAdvance(text.mid(i, pair ? 2 : 1)) * scale;
            dx << int(std::lround(x)) - placed;
            placed += dx.last();
            if (pair) {
                // The low half gets 0, so there is one advance per UTF-16 unit, as both writers
                // read them.
                dx << 0;
                ++i;
            }
        }
        fWriter->Text(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), text, dx);
    }
    void drawPixmap(const QRectF& R, const QPixmap& Pm, const QRectF& Sr) override {
        drawImage(R, Pm.toImage(), Sr, Qt::AutoColor);
    }
    void drawImage(const QRectF& R, const QImage& Img, const QRectF& Sr,
                   Qt::ImageConversionFlags) override {
        // The destination is the mapped bounding rectangle, so a rotated image is drawn upright
        // over its box.
        const QRect dest = fTransform.mapRect(R).toRect();
        if (!dest.intersects(fClip.toAlignedRect()) || Img.isNull()) return;
        // Only the source rectangle is written, rounded outward to whole pixels.
        QImage part = Img.copy(Sr.toAlignedRect());
        if (part.hasAlphaChannel()) { // GDI bitmaps are opaque: put them on white
            QImage flat(part.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter p(&flat);
            p.drawImage(0, 0, part);
            p.end();
            part = flat;
        }
        fWriter->Image(dest, part);
    }

private:
    // No pen or a fully transparent one gives a null pen. Qt's four dash styles map to the GDI
    // ones, any other style to solid, and partial alpha is dropped.
    TLogPen LogPen() const {
        TLogPen p;
        if (fPen.style() == Qt::NoPen || fPen.color().alpha() == 0) {
            p.Style = PsNull;
            return p;
        }
        switch (fPen.style()) {
        case Qt::DashLine:
            p.Style = 1;
            break;
        case Qt::DotLine:
            p.Style = 2;
            break;
        case Qt::DashDotLine:
            p.Style = 3;
            break;
        case Qt::DashDotDotLine:
            p.Style = 4;
            break;
        default:
            p.Style = 0;
            break;
        }
        // Width in logical units, at least one pixel.
        const double w = fPen.isCosmetic()
                             ? fPen.widthF() * fScale
                             : fPen.widthF() * std::sqrt(std::abs(fTransform.determinant()));
        p.Width = std::max(fScale, int(std::lround(w)));
        p.Color = ColorRef(fPen.color());
        return p;
    }
    TLogBrush LogBrush() const {
        TLogBrush b;
        // A gradient fills with the colour of its first stop.
        QColor c = fBrush.color();
        if (fBrush.gradient() && !fBrush.gradient()->stops().isEmpty())
            c = fBrush.gradient()->stops().first().second;
        b.Style = fBrush.style() == Qt::NoBrush || c.alpha() == 0 ? BsNull : BsSolid;
        b.Color = b.Style == BsSolid ? ColorRef(c) : 0;
        // The diagonal hatches (the limits' outside) have a brush of their own; other
        // patterns fill solid.
        if (b.Style == BsSolid &&
            (fBrush.style() == Qt::BDiagPattern || fBrush.style() == Qt::FDiagPattern)) {
            b.Style = BsHatched;
            b.Hatch = fBrush.style() == Qt::BDiagPattern ? HsBDiagonal : HsFDiagonal;
        }
        return b;
    }
    // Pens are created only on a change. The new pen is selected before the old one is deleted, so
    // some pen is always selected; SelectBrush works the same way.
    void SelectPen(const TLogPen& P) {
        if (fPenH >= 0 && P == fPenNow) return;
        const int h = fWriter->CreatePen(P);
        fWriter->Select(h);
        if (fPenH >= 0) fWriter->Delete(fPenH);
        fPenH = h;
        fPenNow = P;
    }
    void SelectBrush(const TLogBrush& B) {
        if (fBrushH >= 0 && B == fBrushNow) return;
        const int h = fWriter->CreateBrush(B);
        fWriter->Select(h);
        if (fBrushH >= 0) fWriter->Delete(fBrushH);
        fBrushH = h;
        fBrushNow = B;
    }
    // A fill without its outline: the outline follows as its own line, so that the cut
    // edges of a clipped shape get none.
    void Fill(const QPolygonF& Poly, Qt::FillRule) {
        const TLogBrush b = LogBrush();
        if (b.Style == BsNull) return;
        // Fewer than three points after clipping and rounding enclose nothing, so no record is
        // written.
        const QPolygon p = Round(ClipPolygon(Poly, fClip));
        if (p.size() < 3) return;
        // A null pen keeps the fill from drawing an outline.
        TLogPen none;
        none.Style = PsNull;
        SelectPen(none);
        SelectBrush(b);
        // The chart fills only small shapes; a larger one keeps its first points.
        fWriter->Poly(p.mid(0, MaxPoints), true);
    }
    // Each clipped piece is rounded and written in records of at most MaxPoints points;
    // neighbouring chunks share their joining point, hence the step of MaxPoints - 1.
    void Stroke(const QPolygonF& Line) {
        const TLogPen pen = LogPen();
        if (pen.Style == PsNull) return;
        for (const QPolygonF& piece : ClipPolyline(Line, fClip)) {
            QPolygon p = Round(piece);
            // A piece that rounds to a single point is doubled, so a dot still shows.
            if (p.size() == 1) p << p.first(); // a dot
            SelectPen(pen);
            for (int i = 0; i + 1 < p.size(); i += MaxPoints - 1)
                fWriter->Poly(p.mid(i, MaxPoints), false);
        }
    }

    // The point count of one record is a signed 16-bit number.
    static constexpr int MaxPoints = 32000;

    // The device creates the engine and holds it, so this reference refers to the device the
    // engine was created for.
    TMetafile& fDevice;
    std::unique_ptr<TMetaWriter> fWriter;
    int fScale = 1; // logical units per pixel
    // Page, clip and painter clip in logical units; fClip is what drawing is cut to.
    QRectF fPage, fClip, fUserClip;
    bool fClipOn = false;
    QTransform fTransform;
    QPen fPen;
    QBrush fBrush;
    // The pen, brush and font last written; their handles are -1 while none is selected.
    TLogPen fPenNow;
    TLogBrush fBrushNow;
    TLogFont fFont;
    int fPenH = -1, fBrushH = -1, fFontH = -1;
    // The text colour last set.
    quint32 fTextColor = 0xFFFFFFFF;
};

// ---------------------------------------------------------------- device

TMetafile::TMetafile(QSize Size, TMetafileFormat Format)
    : fSize(std::clamp(Size.width(), 1, MaxSide), std::clamp(Size.height(), 1, MaxSide)),
      fFormat(Format), fEngine(std::make_unique<TMetafileEngine>(*this)) {}

TMetafile::~TMetafile() = default;

QPaintEngine* TMetafile::paintEngine() const {
    return fEngine.get();
}

// Reports the clamped pixel size and a fixed 96 per inch, so QPainter's point sizes and the text
// advances agree with the headers; millimetres follow from 25.4 per inch, e.g. 960 pixels give
// 254.
int TMetafile::metric(PaintDeviceMetric Metric) const {
    switch (Metric) {
    case PdmWidth:
        return fSize.width();
    case PdmHeight:
        return fSize.height();
    case PdmWidthMM:
        return int(std::lround(fSize.width() * 25.4 / Dpi));
    case PdmHeightMM:
        return int(std::lround(fSize.height() * 25.4 / Dpi));
    case PdmNumColors:
        return 1 << 24;
    case PdmDepth:
        return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return Dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(Metric);
    }
}

// The Windows name is one that every reader of a metafile knows.
QString MetafileFaceName(const QString& Family) {
    // Metric-compatible free families and the Windows families they match; names are compared
    // ignoring case, and any other name is returned as given.
    static const std::pair<const char*, const char*> faces[] = {
        {"Liberation Sans", "Arial"},
        {"Arimo", "Arial"},
        {"Liberation Serif", "Times New Roman"},
        {"Tinos", "Times New Roman"},
        {"Liberation Mono", "Courier New"},
        {"Cousine", "Courier New"}};
    for (const auto& [family, face] : faces)
        if (Family.compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(face);
    return Family;
}
