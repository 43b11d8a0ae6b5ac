// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChartPicture.h"

#include "logdata/OutputFile.h"
#include "view/ChartCopy.h"
#include "view/LogChart.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

namespace {
bool InRange(QSize Size) {
    return Size.width() >= 1 && Size.height() >= 1 && Size.width() <= MaxPictureSide &&
           Size.height() <= MaxPictureSide;
}

// Draws Chart at Size on an open painter as vector drawing: texts as text, curves as lines.
void DrawVector(TLogChart& Chart, QCPPainter& Painter, QSize Size) {
    LayOutChart(Chart, Size);
    Painter.setMode(QCPPainter::pmVectorized);
    Painter.setMode(QCPPainter::pmNoCaching);
    Chart.toPainter(&Painter, Size.width(), Size.height());
}

} // namespace

bool PictureFormatFromName(const QString& FileName, TPictureFormat& Format) {
    static const struct {
        const char* Suffix;
        TPictureFormat Format;
    } known[] = {{"bmp", TPictureFormat::Bmp}, {"png", TPictureFormat::Png},
                 {"wmf", TPictureFormat::Wmf}, {"emf", TPictureFormat::Emf},
                 {"svg", TPictureFormat::Svg}, {"pdf", TPictureFormat::Pdf}};
    const QString suffix = QFileInfo(FileName).suffix();
    for (const auto& k : known) {
        if (suffix.compare(QLatin1String(k.Suffix), Qt::CaseInsensitive) == 0) {
            Format = k.Format;
            return true;
        }
    }
    return false;
}

TPictureFormat PictureFormatFor(const QString& FileName, TPictureType Type) {
    TPictureFormat f;
    if (PictureFormatFromName(FileName, f)) return f;
    return Type == ptBitmap ? TPictureFormat::Bmp : TPictureFormat::Emf;
}

bool IsVectorFormat(TPictureFormat Format) {
    return Format != TPictureFormat::Bmp && Format != TPictureFormat::Png;
}

QStringList EmfMimeTypes() {
    return {QStringLiteral("image/emf"), QStringLiteral("image/x-emf")};
}

TChartPicture::TChartPicture(const TLogChart& Screen)
    : fScreen(Screen), fChart(std::make_unique<TLogChart>()) {
    fChart->setBackground(QBrush(Qt::white));
    CopyChart(fScreen, *fChart);
}

TChartPicture::~TChartPicture() = default;

void TChartPicture::SetNote(const QString& Text) {
    AddChartNote(*fChart, Text);
}

QSize TChartPicture::ScreenSize() const {
    const QSize s = fScreen.size();
    return InRange(s) ? s : QSize(DefaultPictureWidth, DefaultPictureHeight);
}

QSize TChartPicture::ProposedSize() const {
    const QRect plot = fScreen.axisRect()->rect();
    if (!InRange(fScreen.size()) || plot.isEmpty())
        return QSize(DefaultPictureWidth, DefaultPictureHeight);
    // The copy at the screen's size: its plot lacks the height of the legend row and has the
    // width of the legend column in addition.
    const QSize screen = fScreen.size();
    LayOutChart(*fChart, screen);
    const QRect below = fChart->axisRect()->rect();
    const int w = screen.width() - (below.width() - plot.width());
    const int h = screen.height() + (plot.height() - below.height());
    return QSize(std::clamp(w, 1, MaxPictureSide), std::clamp(h, 1, MaxPictureSide));
}

QImage TChartPicture::Bitmap(QSize Size) const {
    if (!InRange(Size)) return {};
    QImage image(Size, QImage::Format_RGB32);
    if (image.isNull()) return {}; // no memory for it
    image.fill(Qt::white);
    LayOutChart(*fChart, Size);
    QCPPainter painter;
    if (!painter.begin(&image)) return {};
    fChart->toPainter(&painter, Size.width(), Size.height());
    painter.end();
    return image;
}

QByteArray TChartPicture::Vector(QSize Size, TPictureFormat Format) const {
    if (!InRange(Size) || !IsVectorFormat(Format)) return {};
    QCPPainter painter;
    if (Format == TPictureFormat::Wmf || Format == TPictureFormat::Emf) {
        TMetafile pic(Size,
                      Format == TPictureFormat::Wmf ? TMetafileFormat::Wmf : TMetafileFormat::Emf);
        if (!painter.begin(&pic)) return {};
        DrawVector(*fChart, painter, Size);
        painter.end();
        return pic.Data();
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (Format == TPictureFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(Size);
        svg.setViewBox(QRect(QPoint(0, 0), Size));
        svg.setResolution(96);
        svg.setTitle(QStringLiteral("Chart"));
        if (!painter.begin(&svg)) return {};
        DrawVector(*fChart, painter, Size);
        painter.end();
    } else {
        // One page of exactly the picture's size, at 96 dots per inch as on screen.
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("TarvoView"));
        pdf.setTitle(QStringLiteral("Chart"));
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(Size) * 72.0 / 96.0, QPageSize::Point, QString(),
                                  QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!painter.begin(&pdf)) return {};
        DrawVector(*fChart, painter, Size);
        painter.end();
    }
    return buffer.data();
}

bool TChartPicture::Save(const QString& FileName, TPictureFormat Format, QSize Size,
                         QString& Error) const {
    // Every format goes through a save file that is committed only when whole: a failure
    // anywhere leaves an older file of that name as it was. The flush before the commit: the
    // commit alone misses a failure of the last buffered write and would put a cut-off
    // picture in place of the old one.
    TOutputFile output(FileName);
    QFileDevice& file = output.Device();
    QString reason;
    if (IsVectorFormat(Format)) {
        const QByteArray data = Vector(Size, Format);
        if (data.isEmpty())
            reason = QStringLiteral("the picture could not be drawn");
        else if (!output.Open() || file.write(data) != data.size() || !output.Commit())
            reason = output.ErrorString();
    } else {
        const QImage image = Bitmap(Size);
        if (image.isNull()) {
            Error = QStringLiteral("Not enough memory for a picture of %1 x %2 pixels")
                        .arg(Size.width())
                        .arg(Size.height());
            return false;
        }
        if (!output.Open()) {
            reason = output.ErrorString();
        } else if (Format == TPictureFormat::Png) {
            // Compressed in memory first (it is much smaller than the image): the PNG library
            // leaves a buffer behind when a write fails under it, as on a full disk.
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            QImageWriter writer(&png, "png");
            if (!writer.write(image))
                reason = writer.errorString();
            else if (file.write(png.data()) != png.data().size() || !output.Commit())
                reason = output.ErrorString();
        } else {
            // Streamed into the save file: a bitmap of the largest size is not held twice.
            QImageWriter writer(&file, "bmp");
            if (!writer.write(image) || !output.Commit())
                reason = file.error() != QFileDevice::NoError ? output.ErrorString()
                                                              : writer.errorString();
        }
    }
    if (reason.isEmpty()) return true;
    output.Cancel();
    Error = WriteErrorText(FileName, reason);
    return false;
}

QMimeData* TChartPicture::ClipboardData(QSize Size, bool WithMetafile) const {
    const QImage image = Bitmap(Size);
    if (image.isNull()) return nullptr;
    auto* data = new QMimeData;
    data->setImageData(image);
    if (WithMetafile) {
        const QByteArray emf = Vector(Size, TPictureFormat::Emf);
        if (!emf.isEmpty())
            for (const QString& type : EmfMimeTypes())
                data->setData(type, emf);
    }
    return data;
}
