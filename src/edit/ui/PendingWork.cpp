/*
 * Asks the operator whether an open database transaction should be stored, then commits it through
 * CommitPendingWork or rolls it back.
 */
#include "edit/ui/PendingWork.h"

#include "base/Prompter.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"

void AskCommitPendingWork()
{
    if (!Database::inTransaction())
        return;
    const auto answer = ShowMessageBox(
        QStringLiteral("本次对原有数据所作的修改还未存入数据库中，现在存入吗？"),
        QStringLiteral("提示"), PromptIcon::Question, PromptButton::Yes | PromptButton::No);
    if (answer != PromptButton::Yes) {
        Database::rollback();
        return;
    }
    // Success gets its own confirmation; a failed outcome goes to ShowOutcome as it is.
    const ServiceOutcome stored = CommitPendingWork();
    if (stored.ok)
        ShowMessageBox(QStringLiteral("提交数据成功！"), QString(), PromptIcon::None);
    else
        ShowOutcome(stored);
}
