// A screensaver password verifier for the tests, built as "PASSWORD.CPL" beside the test
// program: accepts when ORMINDALE_TEST_PASSWORD is "accept", and counts its calls.
#include <cstdlib>
#include <cstring>

static int g_calls = 0;

extern "C" int VerifyScreenSavePwd(void *) {
    ++g_calls;
    const char *answer = std::getenv("ORMINDALE_TEST_PASSWORD");
    return answer && std::strcmp(answer, "accept") == 0;
}

extern "C" int VerifierCalls() { return g_calls; }
