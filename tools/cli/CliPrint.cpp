// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli print: the printed page of a logfile on an A4 PDF printer.
#include "CliCommands.h"

#include "protocol/Tarvo.h"
#include "view/ChartPrinter.h"
#include "view/LogChart.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>

namespace {
// Shown whenever an argument is not accepted, or when FILE.tvl or -o is missing.
const QString PrintUsage =
    QStringLiteral("usage: tarvo-cli print FILE.tvl [--logfile N[,N...]] [--stats] -o OUT.pdf");

// The print details of a first start: the slider in the middle.
constexpr int DefaultPrintResolution = 25;

// Argument handling matches picture, but there is no --size. The page size is fixed at A4 further
// down.
int Print(const QStringList& Args) {
    CliFileArgs a;
    a.AllowList = true;
    bool stats = false;
    for (int i = 0; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--stats")) {
            stats = true;
            continue;
        }
        // TakeCliFileArg handles FILE.tvl, --logfile and -o. On Failed it has already reported the
        // problem; NotMine gives the usage text.
        const CliArg taken = TakeCliFileArg(Args, i, a);
        if (taken == CliArg::Failed) return ExitUsage;
        if (taken == CliArg::NotMine) return CliFail(ExitUsage, PrintUsage);
    }
    const QString &file = a.File, &out = a.Out;
    const int index = a.Index;
    if (file.isEmpty() || out.isEmpty()) return CliFail(ExitUsage, PrintUsage);
    // The output check comes before the ".pdf" check. So a name CheckCliOutput refuses is reported
    // even when its ending is also wrong.
    if (const int rc = CheckCliOutput(a)) return rc;
    // The page is always a PDF; another name would hide what the file holds.
    if (QFileInfo(out).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return CliFail(ExitUsage, QStringLiteral("the output name must end in .pdf"));

    TTarvo tarvo;
    // The logfile at a.Index is read even when a list was given, because the page header is taken
    // from it.
    if (const int rc = ReadCliLogfile(tarvo, file, index)) return rc;
    std::vector<const TLogfile*> files;
    for (int i : a.Indexes) {
        if (const int rc = ReadCliLogfile(tarvo, file, i)) return rc;
        files.push_back(tarvo.GetFile(i));
    }
    // Several logfiles: the chart shows them side by side, the header the first.
    TLogChart several;
    // With no list, files gets the single logfile. This way `several` and the statistics note
    // always hold at least one logfile.
    if (files.empty()) files.push_back(tarvo.GetFile(index));
    several.LoadLogCharts(files, false, false);

    // Format, file name and page size must all be set on the printer before Print draws on it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QString error;
    // The header always comes from the logfile at index, printed at the default resolution of a
    // first start.
    TChartPrinter page(*tarvo.GetFile(index), tarvo, DefaultPrintResolution);
    // Only with more than one logfile is the side-by-side chart handed to the page; with one
    // logfile it gets no screen chart.
    if (files.size() > 1) page.SetScreenChart(&several);
    if (stats)
        page.SetNote(VisibleStatsText(several, QList<const TLogfile*>(files.begin(), files.end())));
    // Print puts its reason into error; a failure is reported with the usage exit code.
    if (!page.Print(printer, error)) return CliFail(ExitUsage, error);
    return ExitOk;
}

const CliRegistrar kPrint({"print", "print FILE.tvl [--logfile N[,N...]] [--stats] -o OUT.pdf",
                           "the printed page of a logfile as an A4 PDF", Print, true,
                           "Options:\n"
                           "  --logfile N              the logfile of FILE.tvl, counted from 0 "
                           "(default 0);\n"
                           "                           a list (0,2) prints those side by side\n"
                           "  -o OUT.pdf, --output OUT the page, an A4 PDF\n"
                           "  --stats                  the statistics line below the legend\n\n"
                           "Writes the page that printing the chart gives, with its "
                           "information header.\n\n"
                           "Exit codes: 0 success; 2 wrong usage, or a file that cannot be "
                           "read or written.\n"});
} // namespace
