// The game's application object, c_MyGame: start-up, the per-update dispatch
// between the screens, the loading screen, the title menu and the difficulty
// list, and the moves into and out of a game (application.cpp). The level
// generator (level.cpp), the rules of play (gameplay.cpp) and the online
// score client (online_scores.cpp) are methods of the same object.
#pragma once

#include "app/app.h"
#include "kesh/kesh.h"
#include "net/async.h"
#include "net/http.h"
#include "runtime/string.h"

struct BoardView;

class c_MyGame : public c_App, public c_IOnHttpRequestComplete {
 public:
  c_HttpRequest* m_request = nullptr;  // the last score request sent
  int m_canLeft = 0;                   // the last probed cell's neighbours are free (1) or solid (0)
  int m_canRight = 0;
  int m_canUp = 0;
  int m_canDown = 0;

  c_MyGame* m_new();

  // --- Application hooks -------------------------------------------------------------------------
  int p_OnCreate() override;
  int p_OnUpdate() override;
  int p_OnRender() override;
  int p_OnResume() override;
  // The window's close button and the back key end the program as F4 does.
  int p_OnClose() override;
  int p_OnBack() override;

  // --- Screens -----------------------------------------------------------------------------------
  int p_LoadScreen();
  int p_MainMenu();
  int p_Menu_A_Plus();
  int p_Menu_A();
  // Returns the 1-based entry chosen in this update, or -1.
  int p_Menu_Basic(Array<String> items);
  // Draws one entry; returns 1 if a pointer is on it.
  int p_TBut(float x, float y, String label, int selected, int height);
  int p_GotoGame();
  int p_GotoMenu();

  // --- Level generation --------------------------------------------------------------------------
  int p_NewLevel();
  int p_SpawnMummy(int x, int y);

  // --- Play --------------------------------------------------------------------------------------
  int p_Game();
  int p_isSolid(int x, int y);
  int p_Can(int x, int y);
  int p_Tracker(int x, int y);
  int p_Boom(int x, int y);

  // --- Online scores -----------------------------------------------------------------------------
  int p_SendScores(int a);
  int p_GetURL(String url, String text, int escape);
  int p_OnHttpRequestComplete(c_HttpRequest* request) override;
  int p_ManageOnline(String reply);

  void mark() override;

 private:
  // Steps of p_Game, in the order one update runs them (game/gameplay.h
  // lists the rule each owns).
  bool p_RulesHintHolds();
  void p_DrawStill(const BoardView& board);
  void p_TakeKey();
  void p_BoardRow(int y, const BoardView& board, int chance, bool& opened, bool& released);
  void p_BoardCell(int x, int y, const BoardView& board, int chance, bool& opened, bool& released);
  int p_OpenBlockCell(int x, int y, const BoardView& board, int chance, bool& opened, bool& released);
  void p_DrawActors(int y, const BoardView& board);
  void p_MoveHero();
  void p_Bombs();
  void p_SkipLevel();
  void p_LevelComplete();
  bool p_Mummies(const BoardView& board);
  void p_Mummy(int slot, const BoardView& board, bool& caught);
  void p_MummyDecide(int slot);
  void p_Hurt();
  void p_RulesHint();
};
