# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers. Most of a build's time went into parsing the Qt and QCustomPlot headers
# again for every source file; now they are parsed once per kind of target and tree.
#
# Every library and program of the tree gets them at the end of the configuration, so a new
# target needs nothing of its own. The kind follows from what a target links: "widgets" (the
# standard library, QtCore, QtGui, QtWidgets, QtPrintSupport, QCustomPlot) where it links the
# view, the window or Qt Widgets, "core" (the standard library and QtCore) otherwise; tests add
# the test library. The first target of a kind builds the headers, the others reuse that build:
# GCC takes a precompiled header only where the macros it looks at are defined alike, and
# -Winvalid-pch says when not. Qt's test macros carry the test's folder, so tests have theirs
# per folder. Only system headers go in: a change to our own headers rebuilds none of them.

option(TARVO_PCH "Precompile the Qt and standard headers (GCC)" ON)
if(TARVO_PCH AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Clang refuses a precompiled header on any macro difference; the fuzzing tree is small.
    set(TARVO_PCH OFF)
endif()

set(TARVO_PCH_core
    <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <memory> <optional>
    <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
    <QIODevice> <QList> <QLocale> <QObject> <QRegularExpression> <QString> <QStringList>
    <QTimer>)
set(TARVO_PCH_widgets
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFrame> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QHeaderView> <QImage> <QLabel> <QLineEdit> <QMouseEvent>
    <QPainter> <QPrinter> <QPushButton> <QRadioButton> <QScrollBar> <QSpinBox> <QTabWidget>
    <QTableWidget> <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget> <qcustomplot.h>)
set(TARVO_PCH_test <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)

# tarvo_pch(TARGET KIND PARTS...): TARGET compiles with the headers of PARTS, shared with the
# other targets of KIND.
function(tarvo_pch target kind)
    get_property(owner GLOBAL PROPERTY TARVO_PCH_OWNER_${kind})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
        return()
    endif()
    set(headers)
    foreach(part ${ARGN})
        list(APPEND headers ${TARVO_PCH_${part}})
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY TARVO_PCH_OWNER_${kind} ${target})
endfunction()

function(tarvo_pch_directory dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
            continue()
        endif()
        get_target_property(libs ${target} LINK_LIBRARIES)
        set(parts core)
        if(libs MATCHES "(^|;)(tarvo_view|tarvo_app|Qt6::Widgets)(;|$)")
            list(APPEND parts widgets)
        endif()
        string(REPLACE ";" "_" kind "${parts}")
        if(libs MATCHES "(^|;)(test_support|Qt6::Test)(;|$)")
            list(APPEND parts test)
            string(MAKE_C_IDENTIFIER "${dir}" folder)
            set(kind test_${kind}_${folder})
        endif()
        tarvo_pch(${target} ${kind} ${parts})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        tarvo_pch_directory(${subdir})
    endforeach()
endfunction()

if(TARVO_PCH)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvo_pch_directory
                   ${CMAKE_SOURCE_DIR})
endif()
