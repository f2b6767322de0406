// The Windows test build has no TLS library: the scripted server cannot
// speak TLS there, and a server asked for it fails to start ("TLS set-up
// failed").  The TLS tests of the Windows build use a TLS server of the
// build machine instead (tests/windows).
#ifndef KOLVARIN_TESTS_WINDOWS_COMPAT_OPENSSL_SSL_H_
#define KOLVARIN_TESTS_WINDOWS_COMPAT_OPENSSL_SSL_H_

struct SSL;
struct SSL_CTX;
struct SSL_METHOD;

#define SSL_FILETYPE_PEM 1
#define SSL_TLSEXT_ERR_OK 0
#define SSL_TLSEXT_ERR_NOACK 3

inline const SSL_METHOD* TLS_server_method() { return nullptr; }
inline SSL_CTX* SSL_CTX_new(const SSL_METHOD*) { return nullptr; }
inline void SSL_CTX_free(SSL_CTX*) {}
inline int SSL_CTX_use_certificate_chain_file(SSL_CTX*, const char*) { return 0; }
inline int SSL_CTX_use_PrivateKey_file(SSL_CTX*, const char*, int) { return 0; }
inline SSL* SSL_new(SSL_CTX*) { return nullptr; }
inline int SSL_set_fd(SSL*, int) { return 0; }
inline int SSL_accept(SSL*) { return -1; }
inline int SSL_shutdown(SSL*) { return 0; }
inline void SSL_free(SSL*) {}
inline int SSL_pending(const SSL*) { return 0; }
inline int SSL_read(SSL*, void*, int) { return -1; }
inline int SSL_write(SSL*, const void*, int) { return -1; }
inline void SSL_CTX_set_alpn_select_cb(SSL_CTX*,
                                       int (*)(SSL*, const unsigned char**, unsigned char*,
                                               const unsigned char*, unsigned int, void*),
                                       void*) {}

#endif  // KOLVARIN_TESTS_WINDOWS_COMPAT_OPENSSL_SSL_H_
