#pragma once

#include <QString>
#include <QtGlobal>

// Result codes of the access-manager client and the texts shown for them; the terminal status
// codes; the option lists every terminal screen uses.
namespace Zv::Terminals {

// Results of the access-manager operations: 0 is success. The four values the terminal
// software is known by are kept; the other failure codes are ours, in the same ranges
// (0x2001xxxx the client side, 0x3001xxxx the server, its terminals and users).
namespace AcResult {
inline constexpr quint32 Ok = 0;
inline constexpr quint32 ConnectionFail = 0x20010101;   // ACAMAPI_ERROR_CONNECTIONFAIL
inline constexpr quint32 Timeout = 0x20010103;          // ACAMAPI_ERROR_TIMEOUT
inline constexpr quint32 LockedNode = 0x30010404;       // ACSERVER_ERROR_LOCKED_NODE
inline constexpr quint32 NoUser = 0x30010204;           // ACSERVER_ERROR_NOUSER
// Ours.
inline constexpr quint32 General = 0x20010100;          // ACAMAPI_ERROR_GENERAL
inline constexpr quint32 ServerNotExist = 0x20010107;   // ACAMAPI_ERROR_SERVERNOTEXIST
inline constexpr quint32 ServerNotNormal = 0x20010108;  // ACAMAPI_ERROR_SERVERNOTNORMAL
inline constexpr quint32 CheckLoginFail = 0x2001010E;   // ACAMAPI_ERROR_CHECKLOGINFAIL
inline constexpr quint32 InvalidImgPath = 0x20010110;   // ACAMAPI_ERROR_INVALIDIMGPATH
inline constexpr quint32 InvalidFwPath = 0x20010130;    // ACAMAPI_ERROR_INVALID_FWPATH
inline constexpr quint32 InvalidUserIdLen = 0x20010114; // ACAMAPI_ERROR_INVALIDUSERIDLEN
inline constexpr quint32 NotLogin = 0x30010111;         // ACSERVER_ERROR_NOT_LOGIN
inline constexpr quint32 UserNotAdmin = 0x30010107;     // ACSERVER_ERROR_USERNOTADMIN
inline constexpr quint32 UserExist = 0x30010214;        // ACSERVER_ERROR_USER_EXIST
inline constexpr quint32 UserNotFound = 0x3001000E;     // ACSERVER_ERROR_USERNOTFOUND
inline constexpr quint32 InvalidNodeId = 0x30010405;    // ACSERVER_ERROR_INVALID_NODEID
inline constexpr quint32 NodeNotRegisted = 0x30010408;  // ACSERVER_ERROR_NODE_NOT_REGISTED
inline constexpr quint32 InvalidNodeStatus = 0x30010403; // ACSERVER_ERROR_INVALID_NODE_STATUS
inline constexpr quint32 NodeUserNotEmpty = 0x3001000D; // ACSERVER_ERROR_NODEUSERNOTEMPTY
inline constexpr quint32 NodeOnSyncState = 0x30010407;  // ACSERVER_ERROR_NODE_ON_SYNCSTATE
inline constexpr quint32 DbError = 0x30010019;          // ACSERVER_ERROR_DB_ERROR
inline constexpr quint32 InvalidParam = 0x30010213;     // ACSERVER_ERROR_INVALID_PARAM
} // namespace AcResult

// "Layer - text (CONSTANT)" of a result; "Erro não Especificado" for a code we do not know.
QString acErrorText(quint32 code);
// "0x20010101".
QString acCodeHex(quint32 code);

// Terminal status codes: 0 "Normal", 1 "Desligado", … 255 "Outros Erros"; others empty.
inline constexpr int kTerminalNormal = 0;
QString terminalStatusText(int status);

// The option lists of the terminal screens.
inline const QString kTiposAutenticacao = QStringLiteral(
    "1:Impressão Digital;2:Password;4:Cartão;3:Impressão Digital e Password;5:Impressão Digital e "
    "Cartão;6:Password e Cartão;7:Impressão Digital, Password e Cartão;131:Impressão Digital ou "
    "Password;133:Impressão Digital ou Cartão;134:Password ou Cartão;135:Impressão Digital ou "
    "Password ou Cartão;");
inline const QString kTiposAutenticacaoLog = QStringLiteral("128:Bio;4:Cartão;2:Pin;");
inline const QString kTiposTerminal = QStringLiteral("0:Assiduidade / Acesso;1:Assiduidade;2:Acesso;");

// The terminal user reserved for the terminal administrator.
inline const QString kAdministradorId = QStringLiteral("9999999999");
inline const QString kAdministradorNome = QStringLiteral("Administrador Nac 3000");

// The messages the clients' callers show (word for word).
inline const QString kMsgErroConeccao = QStringLiteral("Erro de conecção com o servidor Access Manager!");
inline const QString kMsgFalhaComunicacao = QStringLiteral("Falha de comunicação com o Access Manager!");
inline const QString kMsgVerifique = QStringLiteral("Verifique o Endereço IP , porto e comunicações");
inline const QString kMsgLigacaoNitgen = QStringLiteral("Ligação à Base de Dados Nitgen:");
inline const QString kSincronizando = QStringLiteral("Sincronizando Entradas / Saídas");

// kMsgErroConeccao + " [" + code text + "]".
QString connectionErrorMessage(quint32 code);

} // namespace Zv::Terminals
