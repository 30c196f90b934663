#pragma once
// A virtual X display for a test (Xvfb, one of the tests' packages), and rows of a test run in
// processes of its own: Qt takes its platform and screen scale once, at the start of a process.
#include <QImage>
#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

class QWidget;

namespace vantorel::test {

// Started before the application object exists and stopped with this object, or by the system when
// the test process ends otherwise. A process of the test that another one started
// (RunRowInProcess) uses that one's display instead of a new one.
class TVirtualDisplay {
public:
    TVirtualDisplay();
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;
    // ":N", empty when the server did not start.
    const QString &Name() const { return name_; }
    // Makes the application to come use the display (DISPLAY and the xcb platform); false when
    // there is none.
    bool Use() const;
    // The same for a process to be started (RunRowInProcess).
    QProcessEnvironment Environment() const;
    // Runs the current row in a process of its own on `platform` ("xcb": this display, or
    // "offscreen") when this process runs on another, and answers whether it did (its verdict is
    // then the row's, a display that did not start fails it); false: the row is this process's.
    bool RanOnItsPlatform(const QString &platform) const;

private:
    pid_t pid_ = -1;
    QString name_;
};

// Runs the current row of the current test function in a new process of this test, with `added`
// on top of this process's environment, and fails the row unless that process ran the row and
// passed it. The process ends with this one however that ends.
void RunRowInProcess(const QProcessEnvironment &added);

// What the X server shows in a window, read back from it: every device pixel; a null image when
// the server has none.
QImage XWindowPixels(QWidget *window);

}  // namespace vantorel::test
