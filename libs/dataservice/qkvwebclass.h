#pragma once

#include "flaggedreplies.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace brennick {

class QAesCipher;

// Client of the maker's web services: account service, user configuration,
// popularity orders, data store and file deletion. Flagged requests file their
// reply text under the caller's flag (read with getWebResult); the others
// (configuration save, cookie, upload, deletion) carry no flag and leave every
// stored text alone. One process-wide object.
class QKVWebClass : public QObject
{
    Q_OBJECT
public:
    static QKVWebClass *getInstance();

    void CheckAppVersionSystem(const int &flag);
    void LoginSystem(const QString &mobile, const QString &password, const int &flag);
    // Type 1 asks for the registration captcha, any other type for the
    // password-change captcha.
    void GetCodeFromKv(const QString &mobile, const int &type, const int &flag);
    void RegisterAccount(const QString &mobile, const QString &password, const QString &captcha,
                         const int &flag);
    void save_new_account_pwd(const QString &mobile, const QString &password,
                              const QString &captcha, const int &flag);
    void send_bindMobileRoom(const QString &mobile, const QString &password, const QString &roomId,
                             const int &flag);
    void get_user_config_request(const QString &mobile, const QString &token, const int &flag);
    void save_user_config(const QString &mobile, const QString &token, const QString &config);
    // The same request, its reply filed under the flag.
    void save_user_config(const QString &mobile, const QString &token, const QString &config,
                          const int &flag);
    void save_rodivod_user_cookie(const QString &mobile, const QString &token,
                                  const QString &cookie);
    void get_popularProrotocolAssistantFromServer(const QString &mobile, const QString &token,
                                                  const int &flag);
    void getGiftShint(const int &flag);
    void getNewGameHunt(const int &flag);
    void send_data_local_server(const QString &key, const QString &value);
    void del_oss_object_file(const QString &filePath);

    // "" while pending or never asked, "_error_result_" after a failure or an
    // empty reply, otherwise the reply body.
    QString getWebResult(const int &flag) const;

    // Address roots, read from the settings at every request.
    static QString basePath();
    static QString dataStorePath();
    static QString makerApiBasePath();

private slots:
    void SlotFinished();

private:
    QKVWebClass();

    void postJsonRequest(const QString &url, const QString &body, const int &flag);
    void getRequest(const QString &url, const int &flag);
    void postTextRequest(const QString &url, const QString &body);
    // The configuration save's address and body.
    static QString userConfigPath();
    static QString userConfigBody(const QString &mobile, const QString &token,
                                  const QString &config);
    QNetworkReply *send(const QUrl &url, const QByteArray *body, bool jsonHeader);

    QNetworkAccessManager *m_manager;
    FlaggedReplies m_replies;
    QAesCipher *m_cipher;
};

} // namespace brennick
