#include "platform/InstanceLock.h"
#include "platform/ProgramFiles.h"
#include "updater/unit_FrmMain.h"

#include <QApplication>

#include <string>

int main(int, char* argv[]) {
    // Before any Qt object: a second copy shows and touches nothing. Held until the process ends.
    const platform::InstanceLock lock(updater::kUpGradeLock);
    if (lock.state() == platform::InstanceLock::State::HeldByAnother) {
        return 0;
    }
    // The program reads no command-line arguments, so Qt gets none to read options from.
    std::string program = argv[0] != nullptr ? argv[0] : platform::kTessalyFile;
    int qtArgc = 1;
    char* qtArgv[] = {program.data(), nullptr};
    const QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(platform::kTessalyFile);
    const updater::TfrmMain frmMain;
    if (frmMain.PassEnd() == updater::UpGradeEnd::ErrorShown) {
        QApplication::exec();
    }
    return 0;
}
