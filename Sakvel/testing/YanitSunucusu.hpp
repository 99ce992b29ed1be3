#pragma once
// A loopback HTTP server of fixed answers, standing in for a web server the application
// asks (the update file): every request gets the same bytes and the connection closes,
// or, when silent, the request is read and never answered. Main thread; the test runs
// the event loop while it waits.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace sakvel::test {

class YanitSunucusu : public QObject {
public:
    YanitSunucusu();

    // http://127.0.0.1:<port>
    QString adres() const;
    // The whole answer (status line, headers and body) sent to every request.
    void yanit(const QByteArray& baytlar) {
        yanit_ = baytlar;
        sessiz_ = false;
    }
    // A 200 answer carrying `govde`.
    void tamam(const QByteArray& govde);
    // Reads requests and never answers them.
    void sessiz() { sessiz_ = true; }

    // The request targets received, in order ("/a/surum.txt").
    QStringList istekler;

private:
    QTcpServer dinleyici_;
    QByteArray yanit_;
    bool sessiz_ = false;
};

}  // namespace sakvel::test
