// The page-command address parser: whatever address a page navigates to,
// parsing ends, and what it accepts is a command with a non-negative number.

#include "pages/Commands.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const auto set = static_cast<pages::CommandSet>(data[0] % 3);
    const QString address = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const pages::PageCommand cmd = pages::parseCommand(address, set);
    if (cmd.kind == pages::PageCommand::Kind::None && cmd.valid)
        std::abort(); // a normal navigation is never a valid command
    if (cmd.valid && (cmd.id < 0 || cmd.code < 0))
        std::abort();
    if (set == pages::CommandSet::Exam && cmd.kind != pages::PageCommand::Kind::None &&
        cmd.kind != pages::PageCommand::Kind::ExamAnswer)
        std::abort(); // the exam window knows its own command only
    return 0;
}
