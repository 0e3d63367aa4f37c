/*
 * Shows an outcome's message box only when it carries a message.
 */
#include "base/ui/ShowOutcome.h"

#include "base/Prompter.h"

void ShowOutcome(const ServiceOutcome& outcome)
{
    if (!outcome.message.isEmpty())
        ShowMessageBox(outcome.message, outcome.caption, outcome.icon);
}
