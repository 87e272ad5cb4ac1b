#pragma once

class QWidget;

namespace widgets {

// Says so on standard error and in an error box when the session folder cannot be used;
// the programs call it once at start-up. True when it said so.
bool reportSessionDirProblem(QWidget *parent = nullptr);

} // namespace widgets
