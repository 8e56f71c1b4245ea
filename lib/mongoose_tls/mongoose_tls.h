/// TLS 1.2 and 1.3 for outgoing Mongoose connections.
#pragma once

#include "lib/toolbox/tls_config.h"

struct mg_connection;

/// Call it at `MG_EV_CONNECT`, in place of `mg_tls_init`; the host of `url` is the name that the
/// server must prove. Blocks while it reads files or asks the co-processor for certificates. After
/// a failure the caller closes the connection. The device's key can sign only in TLS 1.3.
bool mongoose_tls_init(mg_connection* connection, const char* url, const TlsConfig* config);
