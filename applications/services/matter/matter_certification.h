/// The certification declarations on the card, and the file that chooses one. Any thread.
#pragma once

#include "applications/services/matter/matter.h"

#include <string>

/// FsError, with `actual` set to none, when no declaration qualifies.
MatterStatus matter_certification_read_config(MatterCertificationConfig* config);
MatterStatus matter_certification_set_config(MatterCertificationType type);

/// At most the first 511 bytes; empty on failure.
std::string matter_certification_get_cd(MatterCertificationType type);
