/// The certificate authorities that TLS clients trust (record "ca_storage"), read once at start-up.
#pragma once

struct CaStorage;
struct mbedtls_x509_crt;

/// Creates the record whatever becomes of the bundle; without one, no server can be verified.
void ca_storage_on_system_start();

/// Any thread. The chain is shared, never changes and lives for the rest of the run.
mbedtls_x509_crt* ca_storage_get_cert_chain(CaStorage* ca_storage);
