// Loopback server of fixed answers.
#include "Sakvel/testing/YanitSunucusu.hpp"

#include <QTcpSocket>
#include <memory>

namespace sakvel::test {

// Listens on a free loopback port. Each connection keeps its own buffer until a blank line ends
// the headers; a body is never read. The target is the second word of the request line, so "GET
// /a/surum.txt HTTP/1.1" records "/a/surum.txt".
YanitSunucusu::YanitSunucusu() {
    dinleyici_.listen(QHostAddress::LocalHost);
    connect(&dinleyici_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* soket = dinleyici_.nextPendingConnection()) {
            soket->setParent(this);
            auto okunan = std::make_shared<QByteArray>();
            connect(soket, &QTcpSocket::readyRead, soket, [this, soket, okunan] {
                okunan->append(soket->readAll());
                const qsizetype son = okunan->indexOf("\r\n\r\n");
                if (son < 0) return;
                const QList<QByteArray> ilk = okunan->left(okunan->indexOf("\r\n")).split(' ');
                istekler << QString::fromUtf8(ilk.value(1));
                // Cleared before the silent check, so a later request on the same socket starts a
                // new buffer.
                okunan->clear();
                if (sessiz_) return;
                soket->write(yanit_);
                soket->disconnectFromHost();
            });
            // Sockets are parented to the server, but each is deleted as soon as it disconnects.
            connect(soket, &QTcpSocket::disconnected, soket, &QObject::deleteLater);
        }
    });
}

QString YanitSunucusu::adres() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(dinleyici_.serverPort());
}

// Content-Length is the body's byte count; an empty body gives 0.
void YanitSunucusu::tamam(const QByteArray& govde) {
    yanit(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: ") +
          QByteArray::number(govde.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") +
          govde);
}

}  // namespace sakvel::test
