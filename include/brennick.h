#pragma once

#include "brennick_global.h"

#include <QString>

namespace brennick {
class SslEchoClient;
class QKVWebClass;
class QChatClass;
class QPipwickManager;
class QCmdDataManager;
} // namespace brennick

// The data-service library as the program sees it: one process-wide object,
// reached through getInstance() and never freed. Each operation forwards to the
// member object of its family.
class BRENNICK_EXPORT Brennick
{
public:
    static Brennick *getInstance();

    Brennick &operator=(const Brennick &other);
    Brennick &operator=(Brennick &&other);

    // Reply text of a request flag: flags of 100 and above belong to the
    // chat-room client, every other flag to the web client; "" while the
    // client is missing.
    QString GetKVWebRequestRes(const int &flag);

    // Log line of the program: type 0 to warn.log, 1 to info.log, any other
    // value to error.log.
    void writeLogData(const QString &text, const int &type);

private:
    Brennick();

    QString newLogFileName(const QString &name);

    brennick::SslEchoClient *m_pSslEchoClient;
    brennick::QKVWebClass *m_pKVWebClass;
    brennick::QChatClass *m_pChatClass;
    brennick::QPipwickManager *m_pPipwickManager;
    brennick::QCmdDataManager *m_pCmdDataManager;

    static Brennick *m_pBrennick;
};
