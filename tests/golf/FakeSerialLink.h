#pragma once
// A serial link in memory: records what the program writes and lets a test deliver replies in
// whatever pieces it likes.
#include "SerialLink.h"

namespace corvanta::golf::test {

class FakeSerialLink : public SerialLink {
public:
    bool open(const QString& portName) override {
        ++opens;
        lastPort = portName;
        m_open = openable;
        return m_open;
    }
    void close() override {
        if (m_open)
            ++closes;
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes) override {
        if (writable)
            written += bytes;
        return m_open && writable;
    }
    qint64 bytesToWrite() const override { return waiting; }
    QByteArray readAll() override { return std::exchange(m_incoming, {}); }

    void deliver(const QByteArray& bytes) {
        m_incoming += bytes;
        emit readyRead();
    }

    bool openable = true;
    bool writable = true;
    qint64 waiting = 0;
    int opens = 0;
    int closes = 0;
    QString lastPort;
    QByteArray written;

private:
    bool m_open = false;
    QByteArray m_incoming;
};

} // namespace corvanta::golf::test
