#pragma once
// Windows build: getrandom comes with the POSIX file calls (platform/posix_at_win.h).
