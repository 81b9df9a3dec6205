/*
 * Puts the link on a QSerialPort owned as a child object and forwards that port's readyRead signal
 * as the link's own.
 */
#include "SerialLink.h"

#include "SerialDeviceMap.h"

#include <QSerialPort>

namespace corvanta::golf {

QtSerialLink::QtSerialLink(QObject* parent)
    : SerialLink(parent)
    , m_port(new QSerialPort(this)) {
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::readyRead);
}

bool QtSerialLink::open(const QString& portName) {
    // Closes any port already open, so each open starts fresh.
    close();
    const std::string path = SerialDeviceMap().devicePath(portName.toStdString());
    // A port name missing from the device map yields an empty path and fails before the port is
    // configured.
    if (path.empty())
        return false;
    m_port->setPortName(QString::fromStdString(path));
    m_port->setBaudRate(QSerialPort::Baud115200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setReadBufferSize(4096);
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    // Bytes that reached the device while nobody had it open belong to no exchange of ours.
    m_port->clear();
    return true;
}

void QtSerialLink::close() {
    if (m_port->isOpen())
        m_port->close();
}

bool QtSerialLink::isOpen() const {
    return m_port->isOpen();
}

bool QtSerialLink::write(const QByteArray& bytes) {
    // True only when the port's write accepts the whole buffer; a -1 error or a short count gives
    // false.
    return m_port->write(bytes) == bytes.size();
}

qint64 QtSerialLink::bytesToWrite() const {
    return m_port->bytesToWrite();
}

QByteArray QtSerialLink::readAll() {
    return m_port->readAll();
}

} // namespace corvanta::golf
