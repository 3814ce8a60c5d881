#include <gtest/gtest.h>

#include <QApplication>

namespace {
QtMessageHandler qtHandler = nullptr;

// A control that opens what this build does not have is a programming error ("A control raised
// the sheet ..."): it fails the test that pressed it.
void failOnDeadControls(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg && message.startsWith(QLatin1String("A control ")))
        ADD_FAILURE() << message.toStdString();
    if (qtHandler)
        qtHandler(type, context, message);
}
} // namespace

// The main function of every application test program: one QApplication on Qt's offscreen
// platform unless the environment picks another (the OpenGL views run under xvfb-run with
// QT_QPA_PLATFORM=xcb), then the GoogleTest cases.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own chatter (fonts, platform notes) stays out of the test output.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false;qt.text.font.*=false");
    qtHandler = qInstallMessageHandler(failOnDeadControls);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("QuillmarshTests");
    QApplication::setApplicationName("QuillmarshTests");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
