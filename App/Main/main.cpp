#include <QApplication>
#include <QMainWindow>

// The application entry; the workspace window and everything behind it are built by the shell.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillmarsh");
    QApplication::setApplicationName("Quillmarsh");
    QMainWindow window;
    window.setWindowTitle("Quillmarsh");
    window.setObjectName("workspace");
    window.show();
    return QApplication::exec();
}
