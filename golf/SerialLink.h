#pragma once
// The link to the logger as the transfer needs it; tests put a fake in its place.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

namespace corvanta::golf {

class SerialLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // portName is a port name such as "COM7". False when the port cannot be opened.
    virtual bool open(const QString& portName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    // Bytes handed over but not yet sent.
    virtual qint64 bytesToWrite() const = 0;
    virtual QByteArray readAll() = 0;

signals:
    void readyRead();
};

// The real port: the port name resolved through the serial device map, 115200 baud, 8N1, no
// flow control.
class QtSerialLink : public SerialLink {
    Q_OBJECT
public:
    explicit QtSerialLink(QObject* parent = nullptr);
    bool open(const QString& portName) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    QByteArray readAll() override;

private:
    QSerialPort* m_port;
};

} // namespace corvanta::golf
