#pragma once

#include <QString>

// Window messages and window classes by which the workbench programs find each other
// (docs/message-layer.md lists who sends each and what it carries).
namespace qv {

constexpr unsigned WM_USER = 1024;
constexpr unsigned WM_QVRUNSCRIPT = WM_USER + 2104; // 3128
constexpr unsigned WM_QVERRORMSG = WM_USER + 2105;  // 3129
constexpr unsigned WM_QVTERMINATE = WM_USER + 2106; // 3130
constexpr unsigned WM_QVLOADFILE = WM_USER + 2108;  // 3132
constexpr unsigned WM_QVREFRESH = WM_USER + 2109;   // 3133

inline const QString kMainFormClass = QStringLiteral("TQVMainForm");
inline const QString kEditorFormClass = QStringLiteral("TQVEditorForm");
inline const QString kExplorerFormClass = QStringLiteral("TQVExplorerForm");

inline const QString kEditorTitle = QStringLiteral("Torvane Orbitarum Script Editor");
inline const QString kExplorerTitle = QStringLiteral("Torvane Orbitarum Rizovi Vedivev");

} // namespace qv
