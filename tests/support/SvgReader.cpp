// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SvgReader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

// Turns SVG bytes into what tests check and converts metafiles to SVG with outside readers.
// ReadSvg walks the elements once: the first svg element gives the size, each text or tspan adds
// its text and a newline, and each polyline, polygon or path becomes a line with its bounding box
// and point count. MetafileToSvg writes the picture into a temporary folder and runs wmf2svg or
// emf2svg-conv there. For wmf2svg it first writes a font map whose entries fc-match finds. It then
// reads the SVG back.
TSvgContent ReadSvg(const QByteArray& Svg) {
    TSvgContent c;
    QXmlStreamReader x(Svg);
    // Path command letters and separators are skipped, so "M10,20 L30.5,-4" yields 10, 20, 30.5
    // and -4.
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?"));
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = x.name().toString();
        const auto attr = [&x](const char* Name) {
            return x.attributes().value(QLatin1String(Name)).toString();
        };
        if (name == QLatin1String("svg") && c.Size.isEmpty()) {
            c.Size = QSizeF(attr("width").remove(QLatin1String("px")).toDouble(),
                            attr("height").remove(QLatin1String("px")).toDouble());
            continue;
        }
        if (name == QLatin1String("text") || name == QLatin1String("tspan")) {
            // Reading with child elements consumes nested tspans too, so their text is added only
            // once, as part of the enclosing element.
            c.Text += x.readElementText(QXmlStreamReader::IncludeChildElements) + QLatin1Char('\n');
            continue;
        }
        QString coords;
        if (name == QLatin1String("polyline") || name == QLatin1String("polygon"))
            coords = attr("points");
        else if (name == QLatin1String("path"))
            coords = attr("d");
        else
            continue;
        TSvgLine line;
        QList<double> v;
        for (auto it = number.globalMatch(coords); it.hasNext();)
            v << it.next().captured().toDouble();
        // Values are taken as x,y pairs, and an odd last value is dropped. The tiny size keeps
        // each point's rectangle non-null, so the union counts it: "0,0 10,5" spans (0,0) to
        // (10,5).
        for (int i = 0; i + 1 < v.size(); i += 2)
            line.Box |= QRectF(v[i], v[i + 1], 1e-9, 1e-9);
        // Rounds down, so five values count as two points.
        line.Points = int(v.size() / 2);
        // Both places a stroke may be given are joined so one substring check covers either.
        line.Stroke = attr("style") + attr("stroke");
        c.Lines << line;
    }
    return c;
}

namespace {
QString Reader(const char* Name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(Name));
}

// libwmf draws text only with fonts for the PostScript base names (Times, Helvetica, Courier
// and their styles); without their Type 1 files a Ghostscript font map names the system's
// serif, sans and monospace fonts in the same styles.
QString WriteFontmap(const QString& Dir) {
    // Gives the font file fc-match picks for a pattern, or an empty string on failure or after ten
    // seconds.
    const auto match = [](const QString& Pattern) {
        QProcess fc;
        fc.start(QStringLiteral("fc-match"), {QStringLiteral("--format=%{file}"), Pattern});
        return fc.waitForFinished(10000) && fc.exitCode() == 0
                   ? QString::fromLocal8Bit(fc.readAllStandardOutput()).trimmed()
                   : QString();
    };
    QFile map(Dir + QStringLiteral("/Fontmap"));
    if (!map.open(QIODevice::WriteOnly)) return {};
    const std::pair<const char*, const char*> families[] = {
        {"Times", "serif"}, {"Helvetica", "sans"}, {"Courier", "monospace"}};
    const std::pair<const char*, const char*> styles[] = {{"", ""},
                                                          {"-Roman", ""},
                                                          {"-Bold", ":bold"},
                                                          {"-Italic", ":italic"},
                                                          {"-Oblique", ":italic"},
                                                          {"-BoldItalic", ":bold:italic"},
                                                          {"-BoldOblique", ":bold:italic"}};
    for (const auto& [name, pattern] : families)
        for (const auto& [style, traits] : styles) {
            const QString file = match(QLatin1String(pattern) + QLatin1String(traits));
            // One pattern without a font gives up on the whole map, and the caller reports that no
            // reader is available.
            if (file.isEmpty()) return {};
            // Each entry reads like "/Times-Bold (/path/to/font) ;", which is Ghostscript's font
            // map syntax.
            map.write(QStringLiteral("/%1%2 (%3) ;\n")
                          .arg(QLatin1String(name), QLatin1String(style), file)
                          .toLocal8Bit());
        }
    const QString sans = match(QStringLiteral("sans"));
    // Symbol and ZapfDingbats both get the sans font; this result is not checked.
    map.write(QStringLiteral("/Symbol (%1) ;\n/ZapfDingbats (%1) ;\n").arg(sans).toLocal8Bit());
    return map.fileName();
}
} // namespace

TReadBack MetafileToSvg(const QByteArray& Picture, bool Wmf, QByteArray& Svg, QString& Message) {
    const QString exe = Reader(Wmf ? "wmf2svg" : "emf2svg-conv");
    if (exe.isEmpty()) {
        Message = QStringLiteral("reader not installed");
        return TReadBack::NoReader;
    }
    // The folder and everything in it are removed when it goes out of scope, after the SVG has
    // been read.
    QTemporaryDir dir;
    const QString in = dir.filePath(Wmf ? QStringLiteral("c.wmf") : QStringLiteral("c.emf"));
    const QString out = dir.filePath(QStringLiteral("c.svg"));
    {
        QFile f(in);
        // A short write counts as failure, so the reader never sees a truncated picture.
        if (!f.open(QIODevice::WriteOnly) || f.write(Picture) != Picture.size()) {
            Message = QStringLiteral("cannot write ") + in;
            return TReadBack::Failed;
        }
    }
    QProcess p;
    if (Wmf) {
        const QString map = WriteFontmap(dir.path());
        if (map.isEmpty()) {
            Message = QStringLiteral("no font for wmf2svg (fc-match)");
            // A font map that cannot be made counts as a missing reader, not as a failed
            // conversion.
            return TReadBack::NoReader;
        }
        p.start(exe, {QStringLiteral("--wmf-gs-fontmap=") + map, QStringLiteral("-o"), out, in});
    } else {
        p.start(exe, {QStringLiteral("-i"), in, QStringLiteral("-o"), out});
    }
    QFile f(out);
    // A timeout, a non-zero exit or a missing output file all count as failure, with the reader's
    // stderr as the message.
    if (!p.waitForFinished(30000) || p.exitCode() != 0 || !f.open(QIODevice::ReadOnly)) {
        Message = QString::fromLocal8Bit(p.readAllStandardError());
        return TReadBack::Failed;
    }
    Svg = f.readAll();
    // wmf2svg copies the metafile's Windows-1252 text bytes into its UTF-8 document.
    if (Wmf) Svg = QString::fromLatin1(Svg).toUtf8();
    return TReadBack::Ok;
}
