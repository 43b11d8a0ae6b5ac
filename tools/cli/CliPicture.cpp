// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli picture: the chart of a logfile as "Export Chart" makes it, in the format the
// output name asks for.
#include "CliCommands.h"

#include "protocol/Tarvo.h"
#include "view/ChartPicture.h"
#include "view/LogChart.h"

#include <QRegularExpression>

namespace {
// Shown whenever an argument is not accepted, or when FILE.tvl or the output name is missing.
const QString PictureUsage = QStringLiteral("usage: tarvo-cli picture FILE.tvl [--logfile "
                                            "N[,N...]] [--stats] -o OUT.(bmp|png|wmf|emf|svg|pdf) "
                                            "[--size WxH]");

// "WxH" with both sides 1 .. 16 384.
bool ParseSize(const QString& Text, QSize& Size) {
    // One to five digits on each side, with "x" or "X" between them; the anchors reject any other
    // text. The pattern alone lets "0x10" or "99999x10" through, so the range check below must
    // stay.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch m = form.match(Text);
    if (!m.hasMatch()) return false;
    // Both captures are at most five digits, so toInt always succeeds here. For example, "800X480"
    // gives a size of 800 by 480.
    Size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return Size.width() >= 1 && Size.height() >= 1 && Size.width() <= MaxPictureSide &&
           Size.height() <= MaxPictureSide;
}

// Any order of options is accepted. If an option is repeated, its last value wins, because each
// occurrence overwrites the one before.
int Picture(const QStringList& Args) {
    CliFileArgs a;
    a.AllowList = true;
    QSize size(DefaultPictureWidth, DefaultPictureHeight);
    bool stats = false;
    for (int i = 0; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--stats")) {
            stats = true;
            continue;
        }
        // "--size" as the last argument has no value, so it is not taken here and falls through to
        // TakeCliFileArg.
        if (Args[i] == QLatin1String("--size") && i + 1 < Args.size()) {
            // The ++i uses up the value, so the loop does not see "WxH" again as an argument of
            // its own.
            if (!ParseSize(Args[++i], size))
                return CliFail(ExitUsage,
                               QStringLiteral("--size needs WxH, each side 1 to %1 pixels")
                                   .arg(MaxPictureSide));
            continue;
        }
        // FILE.tvl, --logfile and -o/--output are left to TakeCliFileArg, which fills a. On Failed
        // it returns ExitUsage with no further message; NotMine means no one took the argument,
        // which ends in the usage text.
        const CliArg taken = TakeCliFileArg(Args, i, a);
        if (taken == CliArg::Failed) return ExitUsage;
        if (taken == CliArg::NotMine) return CliFail(ExitUsage, PictureUsage);
    }
    const QString &file = a.File, &out = a.Out;
    const int index = a.Index;
    if (file.isEmpty() || out.isEmpty()) return CliFail(ExitUsage, PictureUsage);
    // CheckCliOutput runs before the format check and before any reading. A nonzero code from it
    // is returned as it is.
    if (const int rc = CheckCliOutput(a)) return rc;
    TPictureFormat format;
    // The format comes only from the ending of the output name, not from any option.
    if (!PictureFormatFromName(out, format))
        return CliFail(ExitUsage, QStringLiteral("the output name must end in .bmp, .png, .wmf, "
                                                 ".emf, .svg or .pdf"));

    TTarvo tarvo;
    // The logfile at a.Index is always read first. Then each entry of a.Indexes is read and
    // collected. When a.Indexes is empty, files stays empty and the single chart of index is
    // drawn.
    if (const int rc = ReadCliLogfile(tarvo, file, index)) return rc;
    std::vector<const TLogfile*> files;
    for (int i : a.Indexes) {
        if (const int rc = ReadCliLogfile(tarvo, file, i)) return rc;
        files.push_back(tarvo.GetFile(i));
    }

    // The chart as the window loads it (with the logfile's zoom, or several side by side by
    // time of day), laid out at the picture's size with the legend on the right; the
    // picture moves the legend below.
    TLogChart chart;
    // The chart is sized before it is loaded, so the layout is computed at the picture's size.
    chart.resize(size);
    if (files.size() > 1)
        chart.LoadLogCharts(files, false, false);
    else
        chart.LoadLogChart(tarvo.GetFile(index), false);
    TChartPicture picture(chart);
    // The statistics cover the logfiles the picture shows: the single one when no list was given,
    // otherwise every listed one.
    if (stats)
        picture.SetNote(VisibleStatsText(
            chart, files.empty() ? QList<const TLogfile*>{tarvo.GetFile(index)}
                                 : QList<const TLogfile*>(files.begin(), files.end())));
    QString error;
    // Save puts its reason into error, and that reason is reported with the usage exit code.
    if (!picture.Save(out, format, size, error)) return CliFail(ExitUsage, error);
    return ExitOk;
}

const CliRegistrar
    kPicture({"picture",
              "picture FILE.tvl [--logfile N[,N...]] [--stats] -o OUT.(bmp|png|wmf|emf|svg|pdf) "
              "[--size WxH]",
              "the chart of a logfile as a picture (default 1000x600)", Picture, true,
              "Options:\n"
              "  --logfile N             the logfile of FILE.tvl, counted from 0 (default 0); a\n"
              "                          list (0,2) draws those logfiles side by side\n"
              "  -o OUT, --output OUT    the picture; its ending chooses the format\n"
              "  --size WxH              the size in pixels, each side 1 to 16384\n"
              "  --stats                 the statistics line below the legend\n\n"
              "Writes the chart as \"Export Chart\" makes it, with its legend below.\n\n"
              "Exit codes: 0 success; 2 wrong usage, or a file that cannot be read or written.\n"});
} // namespace
