// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Excursions.h"
#include "logdata/HoldTest.h"

#include <QLocale>
#include <QString>
#include <vector>

class QPrinter;
class QWidget;
class TLogfile;
class TTarvo;

// The limits of one measurand and the excursions found with them, for the report's list.
struct THoldTestReportLimits {
    TMeasurand Which = TMeasurand::Pressure;
    TLimits Limits;
    TExcursionList Excursions;
};

// Everything the test report shows. It depends on no widget of the window: the window's test
// panel and the command line fill it in the same way.
struct THoldTestReportData {
    const TLogfile* Logfile = nullptr; // the tested logfile (required)
    const TTarvo* Device = nullptr;    // the instrument; null: the logfile's owner
    THoldTestInput Input;
    THoldTestResult Result; // as EvaluateHoldTest gave it for Input (Ok required)
    std::vector<THoldTestReportLimits> Limits; // none: the report lists no excursions
    QLocale Locale;                            // numbers, dates and times
};

// The print job title and PDF title of a report.
QString HoldTestReportTitle();

// Prints the report on Printer (portrait on the printer's paper, A4 as a rule; one page, more
// where the tables need them). A PDF printer with a file name writes that file whole or not at all,
// as SaveHoldTestReportPdf does. False with Error set (for a file: its name and the reason).
bool PrintHoldTestReport(QPrinter& Printer, const THoldTestReportData& Data, QString* Error);

// Writes the report as an A4 PDF to FileName through a save file: an older file of that name
// stays as it was unless the new one is written whole. False with Error set ("Error writing
// file NAME: reason") on failure.
bool SaveHoldTestReportPdf(const THoldTestReportData& Data, const QString& FileName,
                           QString* Error);

// "Print Test Report": the print dialog through the modal seam (view/ModalDialog.h), then
// the report. False with Error set when it could not be printed; false with Error empty when
// the dialog was cancelled or Data holds no evaluated test.
bool ExecHoldTestReportPrint(QWidget* Parent, const THoldTestReportData& Data, QString* Error);
