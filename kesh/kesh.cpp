/*
 * Gives each framework part its start values in layer order, with the drawing list first.
 */
#include "kesh/kesh.h"

void zoInit_kesh() {
  zoInit_kesh_draw_list();
  zoInit_kesh_settings();
  zoInit_kesh_world();
  zoInit_kesh_draw();
  zoInit_kesh_controls();
  zoInit_kesh_sound();
  zoInit_kesh_tables();
  zoInit_kesh_screens();
  zoInit_kesh_profile();
  zoInit_kesh_scramble();
}
