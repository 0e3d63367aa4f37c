#include "base/OperatorContext.h"

OperatorContext& OperatorContext::current()
{
    static OperatorContext context;
    return context;
}
