# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers. Most of a build's time went into parsing the Qt headers again for every
# source file; now they are parsed once per kind of target and tree.
#
# Every library and program of the tree gets them at the end of the configuration, so a new
# target needs nothing of its own. The headers follow from the Qt modules a target compiles
# against: the standard library and QtCore for all, QtWidgets and QtPrintSupport where it uses
# widgets, the test library for tests. QCustomPlot stays out: GCC still spends seconds on it
# at the end of every file that has it, precompiled or not, and most files do without it.
# One target of a kind builds them and the others reuse that build; GCC takes a precompiled
# header only where the macros it checks are defined alike (-Winvalid-pch says when not), so
# the kinds are sorted by those macros.
# Only system headers go in: a change to our own headers rebuilds none of them.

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
    <QTableWidget> <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget>)
set(TARVO_PCH_test <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)

# The Qt modules a target compiles against: those it links and those its libraries pass on.
function(tarvo_qt_modules out)
    set(seen)
    set(modules)
    set(todo ${ARGN})
    while(todo)
        list(POP_FRONT todo lib)
        if(lib MATCHES "^\\$<" OR lib IN_LIST seen) # link-only and conditional entries
            continue()
        endif()
        list(APPEND seen ${lib})
        if(lib MATCHES "^Qt6::(.+)$")
            list(APPEND modules ${CMAKE_MATCH_1})
        endif()
        if(TARGET ${lib})
            get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
            if(next)
                list(APPEND todo ${next})
            endif()
        endif()
    endwhile()
    list(SORT modules)
    set(${out} ${modules} PARENT_SCOPE)
endfunction()

# Sorts every library and program of DIR and below into kinds: the macros GCC checks are the
# QT_<MODULE>_LIB of the Qt modules a target compiles against, and for tests Qt's
# QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR, which name the test's folder.
function(tarvo_pch_collect dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
            continue()
        endif()
        get_target_property(libs ${target} LINK_LIBRARIES)
        tarvo_qt_modules(modules ${libs})
        string(REPLACE ";" "_" kind "${modules}")
        if("Test" IN_LIST modules)
            string(MAKE_C_IDENTIFIER "${dir}" folder)
            string(APPEND kind "_${folder}")
        endif()
        get_property(kinds GLOBAL PROPERTY TARVO_PCH_KINDS)
        if(NOT kind IN_LIST kinds)
            set_property(GLOBAL APPEND PROPERTY TARVO_PCH_KINDS ${kind})
            set(parts core)
            if("Widgets" IN_LIST modules AND "PrintSupport" IN_LIST modules)
                list(APPEND parts widgets)
            endif()
            if("Test" IN_LIST modules)
                list(APPEND parts test)
            endif()
            set_property(GLOBAL PROPERTY TARVO_PCH_PARTS_${kind} ${parts})
            set_property(GLOBAL PROPERTY TARVO_PCH_MODULES_${kind} ${modules})
        endif()
        set_property(GLOBAL APPEND PROPERTY TARVO_PCH_TARGETS_${kind} ${target})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        tarvo_pch_collect(${subdir})
    endforeach()
endfunction()

# The headers of a library or program kind are built by a target of their own that links just
# those modules, so that no library waits on another it does not use. Tests, which Qt's macros
# tie to their folder, take them from a test of the kind that defines no macros of its own (GCC
# wants the builder's macros in every user); where each has some, those alike share.
function(tarvo_pch_all)
    tarvo_pch_collect(${CMAKE_SOURCE_DIR})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tarvo_pch.cpp
         CONTENT "// The precompiled headers' own target compiles only them.\n")
    get_property(kinds GLOBAL PROPERTY TARVO_PCH_KINDS)
    set(index 0)
    foreach(kind ${kinds})
        get_property(targets GLOBAL PROPERTY TARVO_PCH_TARGETS_${kind})
        get_property(parts GLOBAL PROPERTY TARVO_PCH_PARTS_${kind})
        get_property(modules GLOBAL PROPERTY TARVO_PCH_MODULES_${kind})
        set(headers)
        foreach(part ${parts})
            list(APPEND headers ${TARVO_PCH_${part}})
        endforeach()
        set(plain)
        if("test" IN_LIST parts)
            foreach(target ${targets})
                get_target_property(defs ${target} COMPILE_DEFINITIONS)
                if(NOT defs)
                    set(plain ${target})
                    break()
                endif()
            endforeach()
        else()
            math(EXPR index "${index} + 1")
            set(plain tarvo_pch_${index})
            add_library(${plain} OBJECT ${CMAKE_BINARY_DIR}/tarvo_pch.cpp)
            set_target_properties(${plain} PROPERTIES AUTOMOC OFF)
            foreach(module ${modules})
                if(TARGET Qt6::${module})
                    target_link_libraries(${plain} PRIVATE Qt6::${module})
                endif()
            endforeach()
            target_precompile_headers(${plain} PRIVATE ${headers})
        endif()
        foreach(target ${targets})
            set(owner ${plain})
            if(NOT owner)
                get_target_property(defs ${target} COMPILE_DEFINITIONS)
                string(MD5 group "${defs}")
                get_property(owner GLOBAL PROPERTY TARVO_PCH_OWNER_${kind}_${group})
                if(NOT owner)
                    set_property(GLOBAL PROPERTY TARVO_PCH_OWNER_${kind}_${group} ${target})
                    set(owner ${target})
                endif()
            endif()
            if(target STREQUAL owner)
                target_precompile_headers(${target} PRIVATE ${headers})
            else()
                target_precompile_headers(${target} REUSE_FROM ${owner})
            endif()
        endforeach()
    endforeach()
endfunction()

if(TARVO_PCH)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvo_pch_all)
endif()
