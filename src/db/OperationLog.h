#pragma once

#include <QString>

// Writes one line to the operation log: the operator's name, now from the clock, the text and,
// for a command line, where it came from (OperatorContext::origin). A text longer than the
// column goes on in further rows that start with "（续）"; failures never reach the caller.
void WriteOperationLog(const QString& text);

// The same line written inside the caller's open transaction, so that it commits with the
// action it records and is never there for an action that rolled back; a failure throws
// DatabaseError, which rolls the action back with it.
void WriteOperationLogInTransaction(const QString& text);
