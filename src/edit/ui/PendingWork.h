#pragma once

// Asks whether to store an open transaction; Yes commits (a failure is shown and rolled back),
// No rolls back. Nothing is asked when no transaction is open.
void AskCommitPendingWork();
