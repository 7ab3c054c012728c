// The window of a render test.
#pragma once

#include <GLFW/glfw3.h>

// A fixed-size window of 8-bit red, green and blue without alpha, depth or
// stencil buffers (llvmpipe's fast 2-D path) that leaves the input focus to
// other programs on the display. glfwInit must have succeeded; null when the
// window cannot be made.
inline GLFWwindow* OpenTestWindow(int width, int height, const char* title) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
  return glfwCreateWindow(width, height, title, nullptr, nullptr);
}
