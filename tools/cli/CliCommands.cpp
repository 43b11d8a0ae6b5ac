// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliCommands.h"

#include "protocol/Messages.h"

#include <cstdio>

namespace {
std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

QString gLastMessage;

class ConsoleResponder : public IMessageResponder {
public:
    TMsgDlgBtn Answer(const TMessage& Message) override {
        gLastMessage = Message.Text;
        QString text = Message.Text;
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        std::fprintf(stderr, "tarvo-cli: %s\n", qUtf8Printable(text));
        return CautiousButton(Message.Buttons);
    }
};
} // namespace

CliRegistrar::CliRegistrar(CliCommand Command) {
    Registry().push_back(std::move(Command));
}

const std::vector<CliCommand>& CliCommandList() {
    return Registry();
}

int CliFail(int Code, const QString& Text) {
    std::fprintf(stderr, "tarvo-cli: %s\n", qUtf8Printable(Text));
    return Code;
}

void InstallConsoleResponder() {
    static ConsoleResponder responder;
    SetMessageResponder(&responder);
}

QString LastConsoleMessage() {
    return gLastMessage;
}
