#pragma once

#include "cli.h"

namespace Zv::Cli {

// The subcommands of "messages" (show, inhibit, list, add, …), each registered by its own file:
//     const MessageSubcommand show(QStringLiteral("show"), runShow);
using MessageAction = std::function<int(const Invocation &, QTextStream &out, QTextStream &err)>;
std::map<QString, MessageAction> &messageSubcommands();
struct MessageSubcommand
{
    MessageSubcommand(const QString &word, MessageAction action)
    {
        messageSubcommands()[word] = std::move(action);
    }
};

} // namespace Zv::Cli
