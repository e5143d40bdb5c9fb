// Spawning: hazard waves by score, packs by distance, and where each new object is placed.

#include "gameplay/CMCameraLayer.h"

void CMCameraLayer::addComponentToCameraLayer() {}
void CMCameraLayer::addOpponent() {}
void CMCameraLayer::addAntagonists() {}
void CMCameraLayer::addAntagonistsInMultiplayer() {}
void CMCameraLayer::addBombsInCameraLayer() {}
void CMCameraLayer::addRocketsInCameraLayer() {}
void CMCameraLayer::addWindInCameraLayer() {}
void CMCameraLayer::addBoomerangInCameraLayer() {}
void CMCameraLayer::addAsteroidInCameraLayer() {}
void CMCameraLayer::addLifePackInCameraLayer(int) {}
