// Writes the program's icon into a hicolor icon theme folder, one PNG per size, for installing:
//   tambrix-icons <folder> <name>   writes <folder>/<n>x<n>/apps/<name>.png

#include "ui/app/ProgramArt.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tambrix-icons <folder> <name>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int size : tambrix::ui::ProgramIconSizes) {
        const QString sub = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = folder.filePath(sub + QLatin1Char('/') + name + ".png");
        if (!folder.mkpath(sub) || !tambrix::ui::DrawIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "tambrix-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
