// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli export: a logfile as CSV or custom delimited text, the bytes the window writes.
#include "CliCommands.h"

#include "logdata/OutputFile.h"
#include "logdata/TextExport.h"
#include "protocol/Tarvo.h"

namespace {
// The usage line serves twice: Usage appends it to every parse error, and kExport hands it to the
// registrar as the command's usage.
const char* const kUsage =
    "export FILE.tvl [--logfile N] [--iso | --custom] [--delimiter tab|semicolon|comma|space] "
    "[--qualifier double|single|none] [--no-header] [--no-datetime] -o OUT";

// Each parse error goes through here, so it exits with ExitUsage and a message that is the reason
// followed by the whole usage line.
int Usage(const QString& Why) {
    return CliFail(ExitUsage, Why + QStringLiteral("; usage: tarvo-cli ") + QLatin1String(kUsage));
}

// Index of Value in Names (the dialog's item order), -1 when it is none of them.
int Choice(const QString& Value, std::initializer_list<const char*> Names) {
    // The comparison is exact and case-sensitive. For example, "comma" against {"tab",
    // "semicolon", "comma", "space"} gives 2, while "Comma" gives -1.
    int i = 0;
    for (const char* n : Names) {
        if (Value == QLatin1String(n)) return i;
        ++i;
    }
    return -1;
}

int Export(const QStringList& Args) {
    CliFileArgs files;
    // These defaults are 1 for semicolon and 2 for none, as the indexes of the Choice lists below.
    // customChoice records that --delimiter or --qualifier was given, whatever its value, so the
    // checks after the loop can refuse them without --custom.
    int delimiter = 1, qualifier = 2;
    bool custom = false, iso = false, header = true, dateTime = true, customChoice = false;
    for (int i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        // An option that needs a value but comes last falls through to TakeCliFileArg. Since it
        // starts with '-', it is reported there as an unexpected argument.
        const bool hasValue = i + 1 < Args.size();
        if (a == QLatin1String("--custom")) {
            custom = true;
        } else if (a == QLatin1String("--iso")) {
            iso = true;
        } else if (a == QLatin1String("--delimiter") && hasValue) {
            // The ++i consumes the value. If the option is repeated, the last value wins.
            delimiter = Choice(Args[++i], {"tab", "semicolon", "comma", "space"});
            if (delimiter < 0) return Usage(QStringLiteral("unknown delimiter ") + Args[i]);
            customChoice = true;
        } else if (a == QLatin1String("--qualifier") && hasValue) {
            qualifier = Choice(Args[++i], {"double", "single", "none"});
            if (qualifier < 0) return Usage(QStringLiteral("unknown qualifier ") + Args[i]);
            customChoice = true;
        } else if (a == QLatin1String("--no-header")) {
            header = false;
        } else if (a == QLatin1String("--no-datetime")) {
            dateTime = false;
        } else {
            // TakeCliFileArg handles FILE, --logfile and -o/--output. On Failed it has already
            // printed its reason, so only the exit code is returned here.
            const CliArg taken = TakeCliFileArg(Args, i, files);
            if (taken == CliArg::Failed) return ExitUsage;
            if (taken == CliArg::NotMine) return Usage(QStringLiteral("unexpected argument ") + a);
        }
    }
    const QString &file = files.File, &out = files.Out;
    const int index = files.Index;
    if (file.isEmpty() || out.isEmpty()) return Usage(QStringLiteral("FILE.tvl and -o OUT needed"));
    // The CSV choice has no delimiter or qualifier of its own; silently ignoring them would
    // write something else than was asked for.
    if (iso && (custom || customChoice))
        return Usage(QStringLiteral("--iso has its own delimiter and qualifier; it takes no "
                                    "--custom, --delimiter or --qualifier"));
    if (customChoice && !custom)
        return Usage(QStringLiteral("--delimiter and --qualifier need --custom"));
    // This runs before anything is read. It stops an output path that leads to the input file,
    // which would otherwise be replaced by its own export. It is nonzero only in that case.
    if (const int rc = CheckCliOutput(files)) return rc;

    TTarvo tarvo;
    // On success, index lies within the file's LoadedFileCount, which is what makes the GetFile
    // call below valid.
    if (const int rc = ReadCliLogfile(tarvo, file, index)) return rc;
    const TLogfile& f = *tarvo.GetFile(index);
    // --iso wins over --custom, and plain CSV is the fallback. The indexes from Choice are turned
    // straight into ExportDelimiter and ExportQualifier values, so the name lists above must keep
    // the order of those values.
    const TTextExportOptions options =
        iso      ? IsoExportOptions(header, dateTime)
        : custom ? TTextExportOptions{ExportDelimiter(delimiter), ExportQualifier(qualifier),
                                      header, dateTime}
                 : CsvExportOptions(header, dateTime);
    // A decimal comma between comma delimiters, unquoted, is a file no reader can split.
    if (const QString why = ExportConflict(f, options); !why.isEmpty())
        return CliFail(ExitUsage, why);
    // A note is only a notice on stderr. CliFail's result is dropped and the export goes on to
    // exit 0.
    if (const QString note = ExportFormNote(f, options); !note.isEmpty()) CliFail(ExitOk, note);
    if (out == QLatin1String("-")) {
        // A failed write is reported with its reason when the output ends.
        WriteDataAsText(f, options, CliStdout());
        return ExitOk;
    }
    if (IsStreamTarget(out)) {
        // A FIFO or a device is written in place, as standard output is: a save file would
        // put a regular file in its place.
        TOutputFile stream(out);
        if (!stream.Open())
            return CliFail(ExitUsage,
                           QStringLiteral("cannot write %1: %2").arg(out, stream.ErrorString()));
        // Commit runs only after a complete write. The reason is read before Cancel, so the
        // message carries the error of the failed write or commit.
        if (!WriteDataAsText(f, options, stream.Device()) || !stream.Commit()) {
            const QString reason = stream.ErrorString();
            stream.Cancel();
            return CliFail(ExitUsage, QStringLiteral("Error writing file %1: %2").arg(out, reason));
        }
        return ExitOk;
    }
    QString error;
    // A regular file goes through ExportDataAsText. Per the help text, this replaces it as a whole
    // or not at all.
    return ExportDataAsText(f, options, out, &error) ? ExitOk : CliFail(ExitUsage, error);
}

// Name, usage, one-line summary, handler, flag and help text, in the order CliRegistrar takes
// them.
const CliRegistrar kExport(
    {"export", kUsage, "a logfile as CSV or custom delimited text", Export, false,
     "Options:\n"
     "  --logfile N           the logfile of FILE.tvl, counted from 0 (default 0)\n"
     "  --iso                 ISO / spreadsheet CSV: UTF-8, LF line ends, comma, header\n"
     "                        time,pressure [UNIT],temperature [UNIT], times in ISO 8601 with\n"
     "                        milliseconds, a point as decimal separator, in every locale\n"
     "  --custom              custom text (default: CSV, semicolon-separated, no qualifier)\n"
     "  --delimiter NAME      custom text: tab, semicolon (default), comma or space\n"
     "  --qualifier NAME      custom text: double, single or none (default)\n"
     "  --no-header           without the header line\n"
     "  --no-datetime         without the date and time fields\n"
     "  -o OUT, --output OUT  the file to write (replaced as a whole or not at all); - for\n"
     "                        standard output\n\n"
     "CSV and custom text are the bytes of the window's text export: Windows-1252, CR LF,\n"
     "dates, times and numbers in the locale's formats, with Latin digits; where Windows-1252\n"
     "has no character for the locale's decimal separator, date or time, that part takes the\n"
     "C locale's form (said once on stderr). Samples less than a second apart have times with\n"
     "milliseconds (17:42:19,250). Custom text without a qualifier is refused (exit 2) when\n"
     "the delimiter occurs in the locale's numbers, dates or times (a decimal comma with\n"
     "--delimiter comma): choose a qualifier or another delimiter.\n\n"
     "Exit codes: 0 success; 2 wrong usage, or a file that cannot be read or written.\n"});
} // namespace
