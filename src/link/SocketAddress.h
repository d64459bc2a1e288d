#pragma once

// sockaddr_in, htons and inet_pton: Winsock's on Windows, the socket headers' elsewhere.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// winuser.h names its calls by macro; this one would rename engine::MessageBox.
#undef MessageBox
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif
