// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTabWidget>

// A control of the window found by its object name, as a user finds it by its caption. A
// missing one ends the run: every test that reaches for it would fail anyway.
template <class T> T* Named(const QObject& Parent, const char* Name) {
    T* child = Parent.findChild<T*>(QString::fromLatin1(Name));
    if (!child) qFatal("no %s named %s", T::staticMetaObject.className(), Name);
    return child;
}

// The window's pages ("Device Settings", "Logger Memory", "Live Measurement").
inline QTabWidget* Pages(const QObject& Window) {
    return Named<QTabWidget>(Window, "PageControl1");
}
