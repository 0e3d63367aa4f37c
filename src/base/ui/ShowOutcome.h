#pragma once

#include "base/ServiceOutcome.h"

// Shows a service's message, if any, through the prompt service.
void ShowOutcome(const ServiceOutcome& outcome);
