/*
 * Turns access-manager result codes and terminal status codes into the Portuguese texts the
 * terminal screens show, and builds the connection error message from them.
 */
#include "terminals/acresults.h"

#include <QHash>

namespace Zv::Terminals {

QString acErrorText(quint32 code)
{
    // Built once, on the first call, as a function-local static. Each text gives the layer, then
    // the description, then the constant's name in parentheses. The value 0 (AcResult::Ok) has no
    // entry, so it also yields "Erro não Especificado".
    static const QHash<quint32, QString> texts{
        {AcResult::ConnectionFail, QStringLiteral("Cliente - Falha na Ligação (ACAMAPI_ERROR_CONNECTIONFAIL)")},
        {AcResult::Timeout, QStringLiteral("Cliente - Tempo máximo excedido (ACAMAPI_ERROR_TIMEOUT)")},
        {AcResult::LockedNode, QStringLiteral("Terminal - Terminal Trancado (ACSERVER_ERROR_LOCKED_NODE)")},
        {AcResult::NoUser, QStringLiteral("User - Não é Utilizador (ACSERVER_ERROR_NOUSER)")},
        {AcResult::General, QStringLiteral("Cliente - Erro Geral (ACAMAPI_ERROR_GENERAL)")},
        {AcResult::ServerNotExist, QStringLiteral("Cliente - Servidor Inexistente (ACAMAPI_ERROR_SERVERNOTEXIST)")},
        {AcResult::ServerNotNormal, QStringLiteral("Cliente - Servidor em Estado Anormal (ACAMAPI_ERROR_SERVERNOTNORMAL)")},
        {AcResult::CheckLoginFail, QStringLiteral("Cliente - Falha na Autenticação (ACAMAPI_ERROR_CHECKLOGINFAIL)")},
        {AcResult::InvalidImgPath, QStringLiteral("Cliente - Caminho da Imagem Inválido (ACAMAPI_ERROR_INVALIDIMGPATH)")},
        {AcResult::InvalidFwPath, QStringLiteral("Cliente - Caminho do Firmware Inválido (ACAMAPI_ERROR_INVALID_FWPATH)")},
        {AcResult::InvalidUserIdLen, QStringLiteral("Cliente - Comprimento do ID Inválido (ACAMAPI_ERROR_INVALIDUSERIDLEN)")},
        {AcResult::NotLogin, QStringLiteral("Server - Sem Sessão Iniciada (ACSERVER_ERROR_NOT_LOGIN)")},
        {AcResult::UserNotAdmin, QStringLiteral("Server - Não é Administrador (ACSERVER_ERROR_USERNOTADMIN)")},
        {AcResult::UserExist, QStringLiteral("User - Utilizador já Existe (ACSERVER_ERROR_USER_EXIST)")},
        {AcResult::UserNotFound, QStringLiteral("Server - Utilizador não Encontrado (ACSERVER_ERROR_USERNOTFOUND)")},
        {AcResult::InvalidNodeId, QStringLiteral("Terminal - ID de Terminal Inválido (ACSERVER_ERROR_INVALID_NODEID)")},
        {AcResult::NodeNotRegisted, QStringLiteral("Terminal - Terminal não Registado (ACSERVER_ERROR_NODE_NOT_REGISTED)")},
        {AcResult::InvalidNodeStatus, QStringLiteral("Terminal - Estado do Terminal Inválido (ACSERVER_ERROR_INVALID_NODE_STATUS)")},
        {AcResult::NodeUserNotEmpty, QStringLiteral("Server - O Terminal tem Utilizadores (ACSERVER_ERROR_NODEUSERNOTEMPTY)")},
        {AcResult::NodeOnSyncState, QStringLiteral("Terminal - Terminal em Sincronização (ACSERVER_ERROR_NODE_ON_SYNCSTATE)")},
        {AcResult::DbError, QStringLiteral("Server - Erro na Base de Dados (ACSERVER_ERROR_DB_ERROR)")},
        {AcResult::InvalidParam, QStringLiteral("User - Parâmetro Inválido (ACSERVER_ERROR_INVALID_PARAM)")},
    };
    return texts.value(code, QStringLiteral("Erro não Especificado"));
}

QString acCodeHex(quint32 code)
{
    // arg pads to 8 hex digits with zeros. toUpper also turns the prefix into "0X", which replace
    // turns back, so 0x2001010E gives "0x2001010e", then "0X2001010E", then "0x2001010E".
    return QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
}

QString terminalStatusText(int status)
{
    // Codes 7 and 8, and any value not listed, give an empty string rather than a fallback text.
    switch (status) {
    case 0: return QStringLiteral("Normal");
    case 1: return QStringLiteral("Desligado");
    case 2: return QStringLiteral("Não registado");
    case 3: return QStringLiteral("Em espera");
    case 4: return QStringLiteral("ID inválido");
    case 5: return QStringLiteral("Comprimento do cód. utilizador não correspondente");
    case 6: return QStringLiteral("Número de impressões digitais não correspondido");
    case 9: return QStringLiteral("Erro de RTC");
    case 10: return QStringLiteral("Erro de função interna (callback function error)");
    case 11: return QStringLiteral("Erro na base de dados do terminal");
    case 12: return QStringLiteral("Erro de comunicações com o terminal");
    case 13: return QStringLiteral("ID's duplicados");
    case 14: return QStringLiteral("Versão do Firmware Inválida");
    case 255: return QStringLiteral("Outros Erros");
    default: return {};
    }
}

QString connectionErrorMessage(quint32 code)
{
    // For AcResult::Timeout the result is kMsgErroConeccao followed by " [Cliente - Tempo máximo
    // excedido (ACAMAPI_ERROR_TIMEOUT)]"; an unknown code ends in " [Erro não Especificado]".
    return kMsgErroConeccao + QStringLiteral(" [") + acErrorText(code) + QLatin1Char(']');
}

} // namespace Zv::Terminals
