// KRT32's program entry: the application object and the exit status.
#include <afxwin.h>

#include <cstdio>

#include "krt32_app.h"

namespace {
CKrt32App theApp;
}

int main(int argc, char** argv) {
  return 0;
}
