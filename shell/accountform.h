#pragma once

#include <QString>

class QJsonAssist;

// What the registration dialog and its twin, the password-reset dialog, share:
// the request flags of the data-service web client, the input check with its
// texts, and the reading of a reply into the text the user sees.
namespace accountform {

constexpr int kIdleFlag = -1;
constexpr int kCodeFlag = 1; // verification code
constexpr int kRegisterFlag = 2; // registration
constexpr int kSavePasswordFlag = 8; // new password

// Verification-code types of the account service.
constexpr int kRegistrationCodeType = 1;
constexpr int kPasswordResetCodeType = 0;

// The dialogs poll the data service for their reply this often.
constexpr int kPollIntervalMs = 500;
// A left-button press this far below the top edge starts a window drag.
constexpr int kDragBandHeight = 120;
constexpr int kMinPasswordLength = 6;

// Shown in place of a reply that is not a JSON object (the library's network
// error mark, an error page of a proxy, a cut-off body).
QString networkErrorText();

// The first failing test of the fields, in this order: account, code,
// password, password again empty; password shorter than kMinPasswordLength;
// the two passwords differ. Returns its message, or "" when all pass. Nothing
// is trimmed.
QString inputError(const QString &account, const QString &code, const QString &password,
                   const QString &passwordAgain);

// True for the flags whose replies the dialogs show.
bool isReplyFlag(int flag);

// The text shown for the reply of a request flag: "msg" of the reply for the
// code and the account requests, the network-error text when the reply is not
// a JSON object; "" for any other flag.
QString replyText(const QJsonAssist *parser, const QString &reply, int flag);

// The reply as it may stand in a log line: credential members (passwords,
// tokens, cookies, captchas, at any depth) masked; a text that is not JSON
// stays as it is.
QString maskedReply(const QString &reply);

} // namespace accountform
