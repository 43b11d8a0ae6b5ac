// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

// Sets the default locale for the scope of a test and restores the previous one.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& Locale) : fPrevious(QLocale()) {
        QLocale::setDefault(Locale);
    }
    explicit LocaleScope(const char* Name) : LocaleScope(QLocale(QString::fromLatin1(Name))) {}
    ~LocaleScope() { QLocale::setDefault(fPrevious); }

private:
    QLocale fPrevious;
};
