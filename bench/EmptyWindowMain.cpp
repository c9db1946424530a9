// The baseline of the start-up benchmark: an empty Qt main window, shown as the
// program shows its own (maximised), and then left to the event loop.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    return QApplication::exec();
}
