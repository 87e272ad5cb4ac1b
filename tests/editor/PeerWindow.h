#pragma once

#include "platform/MessageLayer.h"

#include <QTest>
#include <QWidget>

#include <vector>

// One message as the peer received it.
struct Record {
    unsigned msg;
    qint32 wParam;
    qint32 lParam;
    bool operator==(const Record &) const = default;
};

// A window of another program, registered in this process, recording what it is sent.
class Peer {
public:
    explicit Peer(const QString &windowClass)
        : endpoint(&window)
    {
        registered = endpoint.registerWindow(windowClass, windowClass + QStringLiteral(" peer"));
        QObject::connect(&endpoint, &platform::WindowEndpoint::messageReceived, &window,
                         [this](unsigned msg, qint32 w, qint32 l) {
                             received.push_back({msg, w, l});
                         });
    }

    bool waitFor(size_t count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, 5000);
    }

    QWidget window;
    platform::WindowEndpoint endpoint;
    bool registered = false;
    std::vector<Record> received;
};
