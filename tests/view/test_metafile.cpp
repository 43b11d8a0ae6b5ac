// SPDX-License-Identifier: GPL-3.0-or-later
// Windows metafiles of the chart, read back by readers that are not ours: wmf2svg (libwmf)
// for the plain metafile, emf2svg-conv for the enhanced one.
#include "protocol/Logfile.h"
#include "support/ChartFixture.h"
#include "support/SvgReader.h"
#include "view/ChartPicture.h"
#include "view/LogChart.h"
#include "view/Metafile.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <numeric>

namespace {

// The chart at Size drawn into a metafile of Format.
QByteArray ChartPicture(TMetafileFormat Format, QSize Size) {
    TLogfile file;
    FillChartFixture(file);
    TLogChart chart;
    chart.resize(Size);
    chart.LoadLogChart(&file, false);
    chart.replot();
    return TChartPicture(chart).Vector(Size, Format == TMetafileFormat::Wmf ? TPictureFormat::Wmf
                                                                            : TPictureFormat::Emf);
}

} // namespace

class TestMetafile : public QObject {
    Q_OBJECT
private slots:
    void formatByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("wmf");
        QTest::newRow("wmf") << "chart.wmf" << true;
        QTest::newRow("WMF") << "C:/Pictures/CHART.WMF" << true;
        QTest::newRow("Wmf") << "chart.Wmf" << true;
        QTest::newRow("emf") << "chart.emf" << false;
        QTest::newRow("wmf inside") << "chart.wmf.emf" << false;
        QTest::newRow("no dot") << "chartwmf" << false;
        QTest::newRow("no extension") << "chart" << false;
    }
    void formatByName() {
        QFETCH(QString, name);
        QFETCH(bool, wmf);
        QCOMPARE(PictureFormatFor(name, ptMetafile) == TPictureFormat::Wmf, wmf);
    }

    // Every coordinate fits the 16-bit records.
    void sizeIsKeptInRange() {
        QCOMPARE(TMetafile(QSize(0, 100000), TMetafileFormat::Wmf).Size(), QSize(1, 16384));
        QCOMPARE(TMetafile(QSize(16384, 1), TMetafileFormat::Emf).Size(), QSize(16384, 1));
    }

    // Texts are in Windows-1252, the code page the export writes: "€" is byte 0x80, "°" 0xB0.
    void textInWindows1252() {
        TMetafile pic(QSize(200, 100), TMetafileFormat::Wmf);
        QPainter painter;
        QVERIFY(painter.begin(&pic));
        painter.drawText(QPoint(10, 50), QStringLiteral("5 € 20 °C"));
        QVERIFY(painter.end());
        const QByteArray b = pic.Data();
        QVERIFY2(b.contains(QByteArray("5 \x80 20 \xB0"
                                       "C")),
                 b.toHex().constData());
    }

    // Text goes out as META_EXTTEXTOUT with one advance per byte, summing to the width Qt
    // measured, in a font named by the family it resolved to rather than by an alias.
    void textAsExtTextOut_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("alias Sans Serif") << "Sans Serif";
        QTest::newRow("alias Serif") << "Serif";
        QTest::newRow("monospace") << "Monospace";
    }
    void textAsExtTextOut() {
        QFETCH(QString, family);
        QFont font(family);
        font.setPixelSize(20);
        const QString resolved = MetafileFaceName(QFontInfo(font).family());
        QVERIFY2(!resolved.isEmpty() && resolved != family, qPrintable(resolved));
        const QString text = QStringLiteral("T° 5 € x\U0001F600y");
        TMetafile pic(QSize(400, 100), TMetafileFormat::Wmf);
        QPainter painter;
        QVERIFY(painter.begin(&pic));
        painter.setFont(font);
        painter.drawText(QPoint(10, 50), text);
        QVERIFY(painter.end());
        const QFontMetricsF fm(font, &pic);
        const double width = fm.horizontalAdvance(text);

        const QByteArray b = pic.Data();
        const int scale = U16(b, 14) / 96; // logical units per pixel
        QVERIFY(scale >= 1);
        QStringList faces;
        QList<QByteArray> strings;
        QList<QList<int>> advances;
        int oldText = 0;
        for (int at = 22 + 18; at + 6 <= b.size() && U16(b, at + 4) != 0;
             at += int(U32(b, at)) * 2) {
            const int function = U16(b, at + 4);
            const int p = at + 6;
            oldText += function == 0x0521;
            if (function == 0x02FB) faces << QString::fromLatin1(b.mid(p + 18).constData());
            if (function != 0x0A32) continue;
            const int n = U16(b, p + 4);
            QCOMPARE(U16(b, p + 6) & 0x0006, 0); // no rectangle follows
            strings << b.mid(p + 8, n);
            QList<int> dx;
            for (int i = 0; i < n; ++i)
                dx << qint16(U16(b, p + 8 + ((n + 1) & ~1) + 2 * i));
            advances << dx;
        }
        QCOMPARE(oldText, 0);
        QCOMPARE(faces, QStringList{resolved});
        // A font without some glyph splits the text into runs, each a record of its own.
        QVERIFY(!strings.isEmpty());
        QList<int> dx;
        for (int i = 0; i < strings.size(); ++i) {
            QCOMPARE(advances[i].size(), strings[i].size());
            dx += advances[i];
        }
        QCOMPARE(strings.join(), QByteArray("T\xB0 5 \x80 x?y"));
        for (int d : dx)
            QVERIFY2(d > 0, qPrintable(QString::number(d)));
        const int sum = std::accumulate(dx.begin(), dx.end(), 0);
        QVERIFY2(std::abs(sum - width * scale) <= scale * strings.size(),
                 qPrintable(QStringLiteral("%1 vs %2").arg(sum).arg(width * scale)));
    }

    void faceNames() {
        QCOMPARE(MetafileFaceName("Liberation Sans"), QStringLiteral("Arial"));
        QCOMPARE(MetafileFaceName("arimo"), QStringLiteral("Arial"));
        QCOMPARE(MetafileFaceName("Liberation Serif"), QStringLiteral("Times New Roman"));
        QCOMPARE(MetafileFaceName("Liberation Mono"), QStringLiteral("Courier New"));
        QCOMPARE(MetafileFaceName("DejaVu Sans"), QStringLiteral("DejaVu Sans"));
    }

    // The header office programs look for: the placeable key, the picture's box at 96 units
    // per inch and the checksum over the ten words before it; then a standard header whose
    // sizes agree with the file.
    void wmfHeader() {
        const QByteArray b = ChartPicture(TMetafileFormat::Wmf, QSize(640, 400));
        QVERIFY(b.size() > 22 + 18 + 6);
        QCOMPARE(U32(b, 0), 0x9AC6CDD7u);
        // Logical units may be finer than pixels: the box in inches is the picture's.
        const int perInch = U16(b, 14);
        QCOMPARE(perInch % 96, 0);
        QCOMPARE(U16(b, 10), quint16(640 * perInch / 96));
        QCOMPARE(U16(b, 12), quint16(400 * perInch / 96));
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= U16(b, i);
        QCOMPARE(U16(b, 20), sum);
        QCOMPARE(U16(b, 22), quint16(1));
        QCOMPARE(U16(b, 24), quint16(9));
        QCOMPARE(U16(b, 26), quint16(0x0300));
        QCOMPARE(qint64(U32(b, 28)) * 2, qint64(b.size() - 22));
        // Records up to the end record, none larger than the header says.
        int at = 22 + 18, records = 0;
        quint32 largest = 0;
        while (at + 6 <= b.size() && U16(b, at + 4) != 0) {
            largest = std::max(largest, U32(b, at));
            at += int(U32(b, at)) * 2;
            ++records;
        }
        QCOMPARE(at + 6, b.size());
        QCOMPARE(U32(b, 34), largest);
        QVERIFY(records > 50);
    }

    void emfHeader() {
        const QByteArray b = ChartPicture(TMetafileFormat::Emf, QSize(640, 400));
        QVERIFY(b.size() > 108 + 20);
        QCOMPARE(U32(b, 0), 1u);
        QCOMPARE(U32(b, 40), 0x464D4520u);
        QCOMPARE(qint64(U32(b, 48)), qint64(b.size()));
        int at = 0;
        quint32 records = 0;
        while (at + 8 <= b.size() && U32(b, at) != 14) {
            at += int(U32(b, at + 4));
            ++records;
        }
        QCOMPARE(U32(b, at + 4), 20u);
        QCOMPARE(at + 20, b.size());
        QCOMPARE(U32(b, 52), records + 1);
    }

    // The chart read by an independent reader: its legend and axis texts as text, each curve
    // as one line of many points in its colour.
    void readBack_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("wmf by wmf2svg") << int(TMetafileFormat::Wmf);
        QTest::newRow("emf by emf2svg-conv") << int(TMetafileFormat::Emf);
    }
    void readBack() {
        QFETCH(int, format);
        const auto fmt = TMetafileFormat(format);
        const QByteArray pic = ChartPicture(fmt, QSize(800, 500));
        QByteArray svg;
        QString message;
        const TReadBack r = MetafileToSvg(pic, fmt == TMetafileFormat::Wmf, svg, message);
        if (r == TReadBack::NoReader) QSKIP(qPrintable(message));
        QVERIFY2(r == TReadBack::Ok, qPrintable(message));
        TSvgContent c = ReadSvg(svg);
        if (fmt == TMetafileFormat::Wmf) {
            // libwmf places each character at its own advance: one text element per character,
            // where it was drawn, whatever width its own font gives it.
            const QStringList parts = c.Text.split(u'\n', Qt::SkipEmptyParts);
            QVERIFY(parts.size() > 100);
            for (const QString& p : parts)
                QVERIFY2(p.size() == 1, qPrintable(p));
            c.Text = parts.join(QString());
        }
        QVERIFY2(c.Text.contains(QLatin1String("Pressure [bar]")), qPrintable(c.Text));
        QVERIFY2(c.Text.contains(QStringLiteral("Temperature [°C]")), qPrintable(c.Text));
        QVERIFY2(c.Text.contains(QLatin1String("12:00")), qPrintable(c.Text)); // time labels
        // 300 samples over ~700 pixels: the curves keep every point.
        static const QRegularExpression blue(QStringLiteral("blue|#0000ff"),
                                             QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression red(QStringLiteral("red|#ff0000"),
                                            QRegularExpression::CaseInsensitiveOption);
        // Each curve lies inside the picture and runs across most of its width.
        int press = 0, temp = 0;
        const QRectF page(QPointF(0, 0), c.Size);
        QVERIFY(!page.isEmpty());
        for (const TSvgLine& l : c.Lines) {
            if (l.Points < 250) continue;
            QVERIFY2(page.adjusted(-1, -1, 1, 1).contains(l.Box), qPrintable(l.Stroke));
            QVERIFY(l.Box.width() > page.width() / 2);
            press += l.Stroke.contains(blue);
            temp += l.Stroke.contains(red);
        }
        QCOMPARE(press, 1);
        QCOMPARE(temp, 1);
    }
};

QTEST_MAIN(TestMetafile)
#include "test_metafile.moc"
