// Writes the program's icon as a Windows icon file, for the program file's resources. Run by the
// build of the Windows program.
//
//   tambrix-icon-file <file.ico>

#include "ui/app/ProgramArt.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    // The arguments as the system hands them over, so that a path outside ASCII stays whole.
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: tambrix-icon-file <file.ico>\n");
        return 2;
    }
    const QString& path = arguments[1];
    QFile file(path);
    const QByteArray bytes = tambrix::ui::IconFile(tambrix::ui::ProgramIconImages());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "tambrix-icon-file: could not write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
